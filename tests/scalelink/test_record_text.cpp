// Record text: field forms, widths that overflow, and the conversion to bytes.
#include "scalelink/record_text.h"

#include <gtest/gtest.h>

using zendra::scalelink::RecordText;
using zendra::scalelink::recordTextKey;
using zendra::scalelink::recordTextLength;
using zendra::scalelink::recordTextToBytes;

// Each append adds hex digits to the text. BCD8, BCD6, BCD4 and BCD2 write that many decimal
// digits. U16 and U8 write 4 and 2 hex digits. appendText writes two digits per character, and
// appendHex copies its digits as given. sizeInBytes is half the digit count, here 20.
TEST(RecordText, FieldFormsMakeTheirDigits) {
    RecordText text;
    text.appendBCD8(1250).appendBCD6(42).appendBCD4(7).appendBCD2(3);
    text.appendU16(0x17).appendU8(0x9D).appendText("A z").appendHex("01000000");
    EXPECT_EQ(text.digits(), QByteArray("00001250"
                                        "000042"
                                        "0007"
                                        "03"
                                        "0017"
                                        "9d"
                                        "41207A"
                                        "01000000"));
    EXPECT_EQ(text.sizeInBytes(), 4 + 3 + 2 + 1 + 2 + 1 + 3 + 4);
}

// Nothing is cut. 10000 in a four-digit field gives five digits, -5 keeps its sign in front of
// four digits, and appendHexNumber pads 0xC3 to eight lowercase digits.
TEST(RecordText, NumberWiderThanItsFieldMakesMoreDigits) {
    // Overflow shifts every later field, exactly as a formatted print would.
    struct Case {
        void (*append)(RecordText&);
        const char* digits;
    };
    const Case cases[] = {
        {[](RecordText& t) { t.appendBCD4(10000); }, "10000"},
        {[](RecordText& t) { t.appendBCD2(100); }, "100"},
        {[](RecordText& t) { t.appendU16(0x12345); }, "12345"},
        {[](RecordText& t) { t.appendU8(0x100); }, "100"},
        {[](RecordText& t) { t.appendBCD4(-5); }, "-0005"},
        {[](RecordText& t) { t.appendBCD8(0); }, "00000000"},
        {[](RecordText& t) { t.appendHexNumber(0xC3, 8); }, "000000c3"},
    };
    for (const Case& c : cases) {
        RecordText text;
        c.append(text);
        EXPECT_EQ(text.digits(), QByteArray(c.digits));
    }
}

// The text is cut to the width, so "abcdef" at width 2 leaves 61 62. A shorter text is filled with
// the given character: a space gives 20 and '\0' gives 00.
TEST(RecordText, FixedTextIsCutOrFilled) {
    RecordText text;
    text.appendTextFixed("abc", 5, ' ').appendTextFixed("abcdef", 2, ' ');
    text.appendTextFixed("x", 3, '\0');
    EXPECT_EQ(text.digits(), QByteArray("6162632020"
                                        "6162"
                                        "780000"));
}

// appendHead writes key 00000001 and a length of 0000. setLengthField(23) later overwrites that
// length with 0017, the value recordTextLength then reads back.
TEST(RecordText, HeadAndPatchedLength) {
    RecordText text;
    text.appendHead(1, 0).appendU8(0);
    text.setLengthField(23);
    EXPECT_EQ(text.digits(), QByteArray("00000001001700"));
    EXPECT_EQ(recordTextKey(text.digits()), 1);
    EXPECT_EQ(recordTextLength(text.digits()), 23);
}

// Each pair of digits becomes one byte, in either letter case. An odd count gets a 0 low nibble,
// so "123" gives 12 30.
TEST(RecordText, ConvertsDigitsToBytesWithNibbleRules) {
    struct Case {
        const char* digits;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"0017", QByteArray("\x00\x17", 2)},
        {"AbCf", QByteArray("\xAB\xCF", 2)},
        // Anything that is not a hexadecimal digit becomes the nibble 0.
        {"-5G9", QByteArray("\x05\x09", 2)},
        {"123", QByteArray("\x12\x30", 2)},
        {"", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordTextToBytes(c.digits), c.bytes) << c.digits;
}

// The key needs eight digits, and an A among them is refused. The length needs four hex digits
// after the key and is read as hex: 0407 gives 0x407.
TEST(RecordText, KeyAndLengthNeedWellFormedDigits) {
    EXPECT_FALSE(recordTextKey("0000001").has_value());
    EXPECT_FALSE(recordTextKey("0000A001000c").has_value());
    EXPECT_FALSE(recordTextLength("00000001001").has_value());
    EXPECT_FALSE(recordTextLength("00000001zz17").has_value());
    EXPECT_EQ(recordTextLength("00000001040700"), 0x407);
}

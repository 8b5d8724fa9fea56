// PLU record: layout by status bytes, length field, per-device rules, line lists,
// automatic name layout and the selection rules, byte for byte.
#include "scalelink/plu_name_layout.h"
#include "scalelink/plu_record.h"
#include "scalelink/record_text.h"

#include <gtest/gtest.h>

using namespace zendra::scalelink;
using zendra::localisation::LanguageMode;

namespace {

// Base row shared by the tests, each of which changes a copy. With default settings on device type
// 0 it encodes to the 54-byte record checked below: price 12.5 becomes the BCD bytes 00 00 12 50,
// and the ten-letter name becomes a single name line.
PluRow basicPlu() {
    PluRow row;
    row.pluNumber = 1;
    row.unitPrice = 12.5;
    row.eanData = QStringLiteral("2012345");
    row.goodsType = 1;
    row.commodity[0] = QStringLiteral("ABCDEFGHIJ");
    return row;
}

// Result of one encoding: the record bytes, the length the record announces, and how many bytes
// the text actually produced. Tests use the last two to tell written bytes from bytes that are
// only counted in the length field.
struct Built {
    QByteArray bytes; // as sent: padded with zero bytes up to the length field
    // Stays -1 when the record text has no readable length; the padding check below then adds
    // nothing.
    int lengthField = 0;
    // Size before padding. It equals lengthField when the builder writes everything it announces.
    qsizetype textBytes = 0;
};

// Encodes a row as an upload would: both the encoder and the status bytes depend on the device
// type, and deviceStatusBytes turns the configured status into that device's bytes before
// buildPluRecord runs. A failed build is reported but is not fatal, so the test goes on with an
// empty text and a length of -1.
Built build(const PluRow& row, const PluRecordSettings& settings = {}, int deviceType = 0,
            LanguageMode mode = LanguageMode::Russian) {
    const ScaleTextEncoder encoder(deviceType, mode);
    const PluRecordResult result =
        buildPluRecord(row, settings, deviceStatusBytes(settings.status, deviceType), encoder);
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    Built built;
    built.lengthField = recordTextLength(result.text).value_or(-1);
    built.bytes = recordTextToBytes(result.text);
    built.textBytes = built.bytes.size();
    // Zero bytes fill the fields that are announced but not written, so offsets past the written
    // text read as zero instead of running off the end in mid().
    if (built.bytes.size() < built.lengthField)
        built.bytes.append(QByteArray(built.lengthField - built.bytes.size(), '\0'));
    return built;
}

// Lower-case byte pairs separated by single spaces, e.g. "00 36", so expected records can be
// written and compared as readable strings.
std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

} // namespace

// 54 bytes are 24 fixed bytes, 8 for group, sell-by, time and quantity, 13 for the name line (two
// header bytes, ten letters, end mark), 4 each for the blank ingredient and message lists, and the
// final zero byte. 54 is 0x36, the value in bytes 4 and 5.
TEST(PluRecord, DefaultStatusBytesGiveThe54ByteRecord) {
    const Built built = build(basicPlu());
    EXPECT_EQ(built.lengthField, 54);
    EXPECT_EQ(hex(built.bytes),
              std::string("00 00 00 01 00 36 "       // key, length
                          "75 00 9d e0 03 "          // status bytes, piece goods
                          "00 00 12 50 00 00 "       // price, label format, barcode type
                          "20 12 34 50 00 00 02 "    // barcode digits
                          "00 01 00 00 00 00 00 01 " // group, sell-by, time, quantity
                          "09 0a 41 42 43 44 45 46 47 48 49 4a 0c " // name
                          "02 01 20 0c "                            // ingredients: one blank
                          "01 01 20 0c "                            // messages: one blank
                          "00"));
    // Nothing was padded: the builder wrote exactly what it announced.
    EXPECT_EQ(built.textBytes, 54);
}

// The price takes four BCD bytes at offset 11 with two decimal places, so 999999.99 is the largest
// value that fits.
TEST(PluRecord, PriceDigits) {
    const struct {
        double price;
        const char* digits;
    } cases[] = {{12.5, "00 00 12 50"}, {0.99, "00 00 00 99"}, {999999.99, "99 99 99 99"}};
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        row.unitPrice = c.price;
        EXPECT_EQ(hex(build(row).bytes.mid(11, 4)), std::string(c.digits)) << c.price;
    }
}

// Seven bytes at offset 17 hold the barcode digits, two per byte, followed by zero nibbles. The
// last nibble comes from goodsType (1 gives 2, 0 gives 1, 2 and 7 give 0), and longBarCode adds
// 0x80. An empty EAN leaves only the suffix, and no case changes the record length.
TEST(PluRecord, BarcodeDigitsAndSuffix) {
    const struct {
        const char* ean;
        int goodsType;
        bool longBarCode;
        const char* bytes;
    } cases[] = {
        {"2012345", 1, false, "20 12 34 50 00 00 02"},
        {"2012345", 0, false, "20 12 34 50 00 00 01"},
        {"2012345", 2, false, "20 12 34 50 00 00 00"},
        {"2012345", 0, true, "20 12 34 50 00 00 81"},
        {"2012345", 3, true, "20 12 34 50 00 00 82"},
        {"2123456789012", 0, false, "21 23 45 67 89 01 20"}, // room for one suffix digit
        {"2012345", 7, false, "20 12 34 50 00 00 00"},       // no suffix: still seven bytes
        {"", 1, false, "00 00 00 00 00 00 02"},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        row.eanData = QString::fromLatin1(c.ean);
        row.goodsType = c.goodsType;
        PluRecordSettings settings;
        settings.longBarCode = c.longBarCode;
        const Built built = build(row, settings);
        EXPECT_EQ(hex(built.bytes.mid(17, 7)), std::string(c.bytes)) << c.ean << c.goodsType;
        EXPECT_EQ(built.lengthField, 54);
    }
}

// The first two status bytes follow the row: going from 75 00 to 54 02 clears 0x21 in the first
// byte and sets 0x02 in the second.
TEST(PluRecord, PerPluStatusBits) {
    PluRow row = basicPlu();
    row.goodsType = 0;
    row.priceBase = 1;
    row.sellDate = 5;
    const Built built = build(row);
    // Piece goods and sell-by time off, price per 100 g on.
    EXPECT_EQ(hex(built.bytes.mid(6, 2)), std::string("54 02"));
    // The next product starts again from the device's bytes.
    EXPECT_EQ(hex(build(basicPlu()).bytes.mid(6, 2)), std::string("75 00"));
}

// Four bytes at offset 26 hold the sell-by value, then the hours left over after whole days, then
// a zero byte. On device type 10, sell-by days are counted in hours, so 3 days become 72. On
// device type 0, a 50-hour sell-by time shows as 50, with 50 mod 24 = 2 hours left over.
TEST(PluRecord, SellByAndSellByTimePerDeviceType) {
    const struct {
        int deviceType;
        int sellDate;
        int sellTime;
        const char* fields; // sell-by BCD4, then sell-by time BCD2 and BCD2 0
    } cases[] = {
        {10, 3, 0, "00 72 00 00"}, // SM-100 counts hours
        {0, 3, 0, "00 03 00 00"},
        {0, 0, 50, "00 50 02 00"}, // 50 hours: 2 days and 2 hours left
        {10, 0, 23, "00 23 23 00"},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        row.sellDate = c.sellDate;
        row.sellTime = c.sellTime;
        const Built built = build(row, {}, c.deviceType);
        EXPECT_EQ(hex(built.bytes.mid(26, 4)), std::string(c.fields)) << c.deviceType;
    }
}

// On device type 10 the quantity bytes at offset 30 carry 10000 minus the glaze in BCD: 1500 gives
// 85 00 and 1 gives 99 99. A glaze of 0 leaves the quantity at 1, -5 and 10000 both give 00 00,
// and device type 0 ignores the glaze.
TEST(PluRecord, QuantityCarriesTheGlazeOnTheSm100) {
    const struct {
        int deviceType;
        int glaze;
        const char* quantity;
    } cases[] = {
        {10, 1500, "85 00"},  {10, 0, "00 01"}, {10, -5, "00 00"},
        {10, 10000, "00 00"}, {10, 1, "99 99"}, {0, 1500, "00 01"},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        row.glaze = c.glaze;
        EXPECT_EQ(hex(build(row, {}, c.deviceType).bytes.mid(30, 2)), std::string(c.quantity))
            << c.glaze;
    }
}

// These status bytes switch on every optional field, and each field follows the main group in a
// fixed order. sellTime 26 becomes sell-by 26 with 2 hours left over, tare 150 becomes 01 50, and
// nSpecMess and nIngred become single BCD bytes. The pictures text " 1 2 3" fills ten bytes with
// its numbers at the right end.
TEST(PluRecord, OptionalFieldsFollowTheStatusBits) {
    PluRecordSettings settings;
    settings.status = {0x74, 0x00, 0xFF, 0x07, 0x7F};
    PluRow row = basicPlu();
    row.sellDate = 0;
    row.sellTime = 26;
    row.usedDate = 9;
    row.packedDate = 1;
    row.packedTime = 2;
    row.tareGrams = 150;
    row.quantSym = QStringLiteral("7");
    row.nSpecMess = 12;
    row.nIngred = 34;
    row.plu2 = Plu2Row{};
    row.plu2->pluPicts = QStringLiteral(" 1 2 3");
    const Built built = build(row, settings);
    // 25 + 2+2+4+2+1 (byte 1) + 1+1+1 (byte 2) + 10+1+2+2+2+2+2 (byte 3).
    EXPECT_EQ(built.lengthField, 25 + 11 + 3 + 21);
    EXPECT_EQ(hex(built.bytes.mid(24)), std::string("00 01 "             // main group
                                                    "00 26 02 00 "       // sell-by, time 2 h
                                                    "00 09 00 01 00 02 " // use-by, packing
                                                    "01 50 00 01 "       // tare, quantity
                                                    "07 12 34 00 "       // symbol, refs, place
                                                    "00 00 00 00 00 00 00 01 02 03 " // pictures
                                                    "00 "                            // end byte
                                                    "00 00 00 00 00")); // announced only
    // The builder writes five bytes fewer than its length field announces; the padding in build()
    // supplies the zeros checked above.
    EXPECT_EQ(built.textBytes, built.lengthField - 5);
}

// Device type 6 changes the fifth status byte to 0x5B, and the record grows to 78 bytes, all of
// them written. For the base row, the 20 bytes from offset 36 start with 01 and are otherwise
// zero.
TEST(PluRecord, Sm700GetsItsOwnStatusAndDeviceBlock) {
    const Built built = build(basicPlu(), {}, 6);
    EXPECT_EQ(hex(built.bytes.mid(6, 5)), std::string("75 00 9d e0 5b"));
    // 0x5B announces sell-by, time, packing date, packing time and pictures.
    EXPECT_EQ(built.lengthField, 25 + 4 + 2 + 2 + 2 + 2 + 10 + 10 + 13 + 4 + 4);
    EXPECT_EQ(built.textBytes, built.lengthField);
    EXPECT_EQ(hex(built.bytes.mid(36, 20)),
              std::string("01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
}

// A percent tare or a non-blank second barcode text adds an extension block after the quantity.
// The block sets 0x80 in the fifth status byte (03 becomes 83), and the length covers it: 65 bytes
// on device type 0 and one more on device type 14.
TEST(PluRecord, ExtensionBlockIsCountedOnEveryDeviceType) {
    PluRow row = basicPlu();
    row.plu2 = Plu2Row{};
    row.plu2->percentTare = 2.5;
    row.plu2->multi2Data = QStringLiteral("0123");
    row.plu2->multi2Type = 3;
    for (int deviceType : {0, 14}) {
        const Built built = build(row, {}, deviceType);
        const int extension = 12 + 2 + 51 + (deviceType == 14 ? 1 : 0);
        EXPECT_EQ(built.lengthField, 54 + extension) << deviceType;
        // The length field always equals the bytes that follow from it.
        EXPECT_EQ(built.textBytes, built.lengthField) << deviceType;
        EXPECT_EQ(static_cast<unsigned char>(built.bytes[10]), 0x83); // extension mark
        const QByteArray block = built.bytes.mid(32, extension);
        // The percent tare 2.5 ends the first 14 bytes as the BCD pair 02 50, the same way the
        // price is written.
        EXPECT_EQ(hex(block.left(14)), std::string("00 00 00 00 00 10 04 00 00 00 00 00 02 50"));
        // The barcode text follows as its ASCII digits, after a lead byte of 0x86.
        EXPECT_EQ(hex(block.mid(14, 5)), std::string("86 30 31 32 33"));
        EXPECT_EQ(block.mid(19, 44), QByteArray(44, '\0'));
        EXPECT_EQ(hex(block.mid(63)), std::string(deviceType == 14 ? "00 01 00" : "00 01"));
    }
    // Blank barcode texts and no percent tare: no block.
    row.plu2->percentTare = 0;
    row.plu2->multi2Data = QStringLiteral("   ");
    EXPECT_EQ(build(row).lengthField, 54);
}

// Without automatic layout, each name line is written as font, length and text; lines are joined
// by 0D and the list is closed by 0C, with the font taken from nameFonts by the line's position.
// An empty or blank line ends the list, except that an empty first line is sent as one blank so a
// later line can follow.
TEST(PluRecord, NameLinesWithoutAutomaticLayout) {
    PluRecordSettings settings;
    settings.autoCommodity = false;
    settings.nameFonts = {1, 2, 3, 4};
    // 0x20 in this status byte keeps only the name list, so the list starts at offset 32 and ends
    // one byte before the record's final byte.
    settings.status.stat2B2 = 0x20; // names only
    const struct {
        const char* lines[4];
        const char* list;
    } cases[] = {
        {{"AB", "", "C", "D"}, "01 02 41 42 0c"},
        {{"AB", "C", " ", "D"}, "01 02 41 42 0d 02 01 43 0c"},
        {{"", "C", "", ""}, "01 01 20 0d 02 01 43 0c"},
        {{"A", "B", "C", "D"}, "01 01 41 0d 02 01 42 0d 03 01 43 0d 04 01 44 0c"},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        for (int i = 0; i < 4; ++i)
            row.commodity[i] = QString::fromLatin1(c.lines[i]);
        const Built built = build(row, settings);
        // Runs from offset 32 up to, but not including, the final byte: 32 + (lengthField - 33) =
        // lengthField - 1.
        const QByteArray list = built.bytes.mid(32, built.lengthField - 33);
        EXPECT_EQ(hex(list), std::string(c.list)) << c.lines[0] << c.lines[1];
    }
}

// Ingredient lines use font 02. Unlike name lines, an empty line between filled lines is sent as a
// blank, while trailing empty lines are dropped.
TEST(PluRecord, IngredientAndMessageLineTreatments) {
    PluRecordSettings settings;
    settings.status.stat2B2 = 0x80;
    PluRow row = basicPlu();
    row.ingredientLines[0] = QStringLiteral("A");
    row.ingredientLines[2] = QStringLiteral("C");
    Built built = build(row, settings);
    EXPECT_EQ(hex(built.bytes.mid(32, built.lengthField - 33)),
              std::string("02 01 41 0d 02 01 20 0d 02 01 43 0c"));

    // Message lines are handled differently: the empty second line closes a first list with 0C,
    // and the lines after it follow with font byte 00. Switching to 0x40 also drops the ingredient
    // list, even though the row still has ingredient lines.
    settings.status.stat2B2 = 0x40;
    row.messageLines[0] = QStringLiteral("A");
    row.messageLines[2] = QStringLiteral("C");
    row.messageLines[3] = QStringLiteral("D");
    built = build(row, settings);
    EXPECT_EQ(hex(built.bytes.mid(32, built.lengthField - 33)),
              std::string("01 01 41 0c 00 01 43 0d 00 01 44 0c"));
}

// Length bytes count encoded bytes, not characters, and the encoding depends on device type and
// language mode. The same Russian name gives different bytes on device types 0 and 6, and the
// Georgian letter becomes one byte.
TEST(PluRecord, TextsAreConvertedBeforeTheirLengthIsTaken) {
    PluRecordSettings settings;
    settings.status.stat2B2 = 0x20;
    const struct {
        int deviceType;
        LanguageMode mode;
        QString name;
        const char* line;
    } cases[] = {
        {0, LanguageMode::Russian, QStringLiteral("Мясо 1"), "09 06 8c ef e1 ae 20 31 0c"},
        {6, LanguageMode::Russian, QStringLiteral("Мясо 1"), "09 06 bc ef e1 de 20 31 0c"},
        // The degree sign is no letter in Windows-1251; its byte shows as А on an SM-700.
        {6, LanguageMode::Russian, QStringLiteral("5°C"), "09 03 35 b0 43 0c"},
        {0, LanguageMode::Georgian, QStringLiteral("ა1"), "09 02 c0 31 0c"},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        row.commodity[0] = c.name;
        const Built built = build(row, settings, c.deviceType, c.mode);
        // An n-byte hex string has 3n - 1 characters, so the byte count is (length + 1) / 3; for
        // example, 26 characters give 9 bytes.
        const qsizetype size = static_cast<qsizetype>(std::string(c.line).size() + 1) / 3;
        // With names only, the name list ends just before the record's final byte.
        const qsizetype start = built.bytes.size() - 1 - size;
        EXPECT_EQ(hex(built.bytes.mid(start, size)), std::string(c.line)) << c.deviceType;
    }
}

// Calls buildPluRecord directly, because build() would flag the expected failure; each case must
// make ok() false. On device type 10, 417 days are 10008 hours, more than four BCD digits hold.
// The price must lie between 0 and 999999.99, the label format must fit one byte, and a
// 300-character name line is refused too.
TEST(PluRecord, ValuesThatDoNotFitRefuseTheRecord) {
    const ScaleTextEncoder sm100(10, LanguageMode::Russian);
    const PluRecordSettings settings;
    const PluStatusBytes bytes = deviceStatusBytes(settings.status, 10);
    const struct {
        const char* what;
        void (*change)(PluRow&);
    } cases[] = {
        {"sell-by hours", [](PluRow& r) { r.sellDate = 417; }},
        {"negative price", [](PluRow& r) { r.unitPrice = -1; }},
        {"price", [](PluRow& r) { r.unitPrice = 1000000; }},
        {"label format", [](PluRow& r) { r.l1Format = 256; }},
        {"name line", [](PluRow& r) { r.commodity[0] = QString(300, QLatin1Char('x')); }},
    };
    for (const auto& c : cases) {
        PluRow row = basicPlu();
        c.change(row);
        EXPECT_FALSE(buildPluRecord(row, settings, bytes, sm100).ok()) << c.what;
    }
}

// With its flag set, scalePluNumber drops the leading digit of a six-digit number: 123456 becomes
// 23456, while 12345 and 1234567 are kept as they are.
TEST(PluRecord, ScaleNumberAndSkipRules) {
    EXPECT_EQ(scalePluNumber(123456, true), 23456);
    EXPECT_EQ(scalePluNumber(123456, false), 123456);
    EXPECT_EQ(scalePluNumber(12345, true), 12345);
    EXPECT_EQ(scalePluNumber(1234567, true), 1234567);

    // With groupToDvc on, the row numbered 100000 is skipped, while 123456 is kept and its key is
    // written as 23456 in BCD.
    PluRecordSettings settings;
    settings.groupToDvc = true;
    PluRow row = basicPlu();
    row.pluNumber = 100000;
    EXPECT_TRUE(isPluSkipped(row, settings));
    row.pluNumber = 123456;
    EXPECT_FALSE(isPluSkipped(row, settings));
    EXPECT_EQ(hex(build(row, settings).bytes.left(4)), std::string("00 02 34 56"));

    // blockLoad skips a row without confirmation being on. With confirmNewPlu, a second row must
    // be approved, but a row without a second row passes. dontUploadZeroPrice skips a zero price;
    // without it, zero prices are sent.
    const struct {
        const char* what;
        bool confirm;
        bool zeroPrice;
        std::optional<Plu2Row> plu2;
        double price;
        bool skipped;
    } cases[] = {
        {"blocked", false, false, Plu2Row{.blockLoad = true}, 1, true},
        {"unconfirmed", true, false, Plu2Row{.approved = false}, 1, true},
        {"confirmed", true, false, Plu2Row{.approved = true}, 1, false},
        {"no second row", true, true, std::nullopt, 1, false},
        {"zero price", false, true, std::nullopt, 0, true},
        {"zero price allowed", false, false, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        PluRecordSettings s;
        s.confirmNewPlu = c.confirm;
        s.dontUploadZeroPrice = c.zeroPrice;
        PluRow r = basicPlu();
        r.plu2 = c.plu2;
        r.unitPrice = c.price;
        EXPECT_EQ(isPluSkipped(r, s), c.skipped) << c.what;
    }
}

// At width 58 the 30-character name is split at its middle blank rather than its last one, giving
// lines of 19 and 10 characters, both in font 7.
TEST(PluNameLayout, SplitsAndChoosesFonts) {
    // Blanks at positions 10, 20 and 28 of a 30-character name: split at 20.
    const QString name = QStringLiteral("AAAAAAAAA BBBBBBBBB CCCCCCC DD");
    ASSERT_EQ(name.size(), 30);
    NameLayout layout = layoutProductName(name, 58, false);
    EXPECT_EQ(layout.line1, QStringLiteral("AAAAAAAAA BBBBBBBBB"));
    EXPECT_EQ(layout.line2, QStringLiteral("CCCCCCC DD"));
    EXPECT_EQ(layout.font1, 7);
    EXPECT_EQ(layout.font2, 7);

    // Fonts depend on width and text length. At width 58 a short name gets 9 and 20 characters get
    // 8, while a two-line name gets 7, with the second line's font falling to 4, 3 or 1 as that
    // line grows to 30, 40 or 60 characters. With cutting on, the 30-character second line is cut
    // to 24 and keeps font 7; width 40 gives fonts 4 and 1 for the same name.
    const struct {
        QString name;
        int width;
        bool cut;
        QString line1;
        QString line2;
        int font1;
        int font2;
    } cases[] = {
        {QStringLiteral("Short"), 58, false, QStringLiteral("Short"), {}, 9, 0},
        {QString(20, QLatin1Char('x')), 58, false, QString(20, QLatin1Char('x')), {}, 8, 0},
        {QString(13, QLatin1Char('x')), 37, false, QString(13, QLatin1Char('x')), {}, 5, 0},
        // No blank: the first S-2 characters, then the rest from character S-1.
        {QString(30, QLatin1Char('x')), 58, false, QString(24, QLatin1Char('x')),
         QString(6, QLatin1Char('x')), 7, 7},
        // A long second line shrinks its font, or is cut when names are cut.
        {QStringLiteral("A ") + QString(40, QLatin1Char('y')), 58, false, QStringLiteral("A"),
         QString(40, QLatin1Char('y')), 7, 3},
        {QStringLiteral("A ") + QString(60, QLatin1Char('y')), 58, false, QStringLiteral("A"),
         QString(60, QLatin1Char('y')), 7, 1},
        {QStringLiteral("A ") + QString(30, QLatin1Char('y')), 58, false, QStringLiteral("A"),
         QString(30, QLatin1Char('y')), 7, 4},
        {QStringLiteral("A ") + QString(30, QLatin1Char('y')), 58, true, QStringLiteral("A"),
         QString(24, QLatin1Char('y')), 7, 7},
        {QStringLiteral("A ") + QString(30, QLatin1Char('y')), 40, false, QStringLiteral("A"),
         QString(30, QLatin1Char('y')), 4, 1},
    };
    for (const auto& c : cases) {
        layout = layoutProductName(c.name, c.width, c.cut);
        EXPECT_EQ(layout.line1, c.line1) << c.name.toStdString();
        EXPECT_EQ(layout.line2, c.line2) << c.name.toStdString();
        EXPECT_EQ(layout.font1, c.font1) << c.name.toStdString();
        EXPECT_EQ(layout.font2, c.font2) << c.name.toStdString();
    }
    // Other widths have no parameters and must not fail.
    layout = layoutProductName(QStringLiteral("Any name"), 50, false);
    EXPECT_EQ(layout.font1, 0);
}

// With autoCommodity at its default, the first name goes through the automatic layout and fills
// two name lines, and commodity[1] is dropped. The length adds 8 for the fields from offset 24, 22
// for the 19-character line (two header bytes and 0D) and 13 for the 10-character line (two header
// bytes and 0C).
TEST(PluRecord, AutomaticLayoutFillsTwoNameLines) {
    PluRecordSettings settings;
    settings.status.stat2B2 = 0x20;
    PluRow row = basicPlu();
    row.commodity[0] = QStringLiteral("AAAAAAAAA BBBBBBBBB CCCCCCC DD");
    row.commodity[1] = QStringLiteral("ignored");
    const Built built = build(row, settings);
    EXPECT_EQ(built.lengthField, 25 + 8 + 22 + 13);
    // 0D ends the first line at offset 53, after its two header bytes and 19 characters; 0C closes
    // the second line at offset 66.
    EXPECT_EQ(static_cast<unsigned char>(built.bytes[32 + 2 + 19]), 0x0D);
    EXPECT_EQ(static_cast<unsigned char>(built.bytes[32 + 22 + 2 + 10]), 0x0C);
}

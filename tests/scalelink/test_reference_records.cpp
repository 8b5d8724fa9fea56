// Reference records byte for byte: department, group, texts with their line
// rules, scroll messages, operators, passwords, keyboards per model, bitmaps,
// picture scroll, label format splitting and the clock.
#include "scalelink/link_packet.h"
#include "scalelink/record_text.h"
#include "scalelink/reference_records_device.h"
#include "scalelink/reference_records_media.h"
#include "scalelink/reference_records_text.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace zendra::scalelink;
using zendra::localisation::LanguageMode;

namespace {

// Device type 0 with Russian text. Every test that does not depend on the device type shares this
// encoder.
const ScaleTextEncoder kPole(0, LanguageMode::Russian);

std::string hex(const QByteArray& text) {
    return recordTextToBytes(text).toHex(' ').toStdString();
}

// A 1-bit bitmap file with `pixelBytes` bytes of pixel data counting up from 0.
QByteArray monochromeBitmap(int width, int height, int pixelBytes, bool coreHeader = false) {
    // The 14-byte file header is followed either by the 12-byte core header and a 6-byte two-entry
    // palette, or by the 40-byte info header and an 8-byte palette. Offset 10 is set to the
    // current size, so pixel data starts right after the palette. The total size at offset 2 is
    // written last, once the pixels are appended.
    QByteArray file(coreHeader ? 14 + 12 + 6 : 14 + 40 + 8, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, file.data() + at); };
    file[0] = 'B';
    file[1] = 'M';
    put32(10, static_cast<quint32>(file.size()));
    // Both forms get width, height, one plane and one bit per pixel. The core form uses 16-bit
    // fields, and the info form 32-bit fields plus compression 0.
    if (coreHeader) {
        put32(14, 12);
        put16(18, static_cast<quint16>(width));
        put16(20, static_cast<quint16>(height));
        put16(22, 1);
        put16(24, 1);
    } else {
        put32(14, 40);
        put32(18, static_cast<quint32>(width));
        put32(22, static_cast<quint32>(height));
        put16(26, 1);
        put16(28, 1);
        put32(30, 0);
        // Bytes 58 to 60 are the second palette entry (14 + 40 + 4), set to FF FF FF. The first
        // entry stays all zero.
        file[58] = '\xFF';
        file[59] = '\xFF';
        file[60] = '\xFF';
    }
    // Pixel bytes count 0, 1, 2 and so on, wrapping at 256, so inverted output can be told apart
    // byte by byte.
    for (int i = 0; i < pixelBytes; ++i)
        file.append(static_cast<char>(i & 0xFF));
    put32(2, static_cast<quint32>(file.size()));
    return file;
}

} // namespace

// The name is padded with a space to 16 characters, with 00 at the end, giving length 0x17 = 23.
// makeWritePacket puts f1 and the command 0x20 in front, so the packet is 25 bytes.
TEST(ReferenceRecords, DepartmentAndMainGroup) {
    const QByteArray department = departmentRecord(QStringLiteral("Main department"), kPole);
    EXPECT_EQ(hex(department),
              "00 00 00 01 00 17 4d 61 69 6e 20 64 65 70 61 72 74 6d 65 6e 74 20 00");
    EXPECT_EQ(recordTextToBytes(department).size(), 23);
    std::array<std::uint8_t, kPacketBufferSize> buffer{};
    const auto size = makeWritePacket(department, 0x20, false, buffer);
    ASSERT_EQ(size, 25u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), 8).toHex(' ').toStdString(),
              "f1 20 00 00 00 01 00 17");
    // A longer name is cut to 16 characters. substr skips the six head bytes (18 characters) and
    // takes 16 bytes (47 characters).
    EXPECT_EQ(hex(departmentRecord(QStringLiteral("A much longer department name"), kPole))
                  .substr(18, 47),
              "41 20 6d 75 63 68 20 6c 6f 6e 67 65 72 20 64 65");
    // The main group record has 01 before the name and 00 00 after it: 25 bytes.
    EXPECT_EQ(hex(mainGroupRecord(QStringLiteral("Main group"), kPole)),
              "00 00 00 01 00 19 01 4d 61 69 6e 20 67 72 6f 75 70 20 20 20 20 20 20 00 00");
}

TEST(ReferenceRecords, LineListRecordsKeepTheirEmptyLineRules) {
    // Line i takes fonts[i] as its font. Each line is written as font, count, text, then an end
    // mark.
    const int fonts[15] = {3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<QString, 8> message;
    message[0] = QStringLiteral("A");
    message[2] = QStringLiteral("C");
    // The special message keeps each line's own font, so C gets 05. Its empty second line is not
    // sent, and each sent line ends with 0c.
    EXPECT_EQ(hex(*specialMessageRecord(5, message, std::span(fonts, 8), kPole)),
              "00 00 00 05 00 10 00 11 03 01 41 0c 05 01 43 0c");

    std::array<QString, 15> ingredient;
    ingredient[1] = QStringLiteral("B");
    // An empty line before a filled one goes out as one space ending in 0d, and the last line ends
    // in 0c. With every line empty, one blank line with 0c is still sent.
    EXPECT_EQ(hex(*ingredientRecord(7, ingredient, fonts, kPole)),
              "00 00 00 07 00 10 00 11 03 01 20 0d 04 01 42 0c");
    ingredient[1].clear();
    EXPECT_EQ(hex(*ingredientRecord(7, ingredient, fonts, kPole)),
              "00 00 00 07 00 0c 00 11 03 01 20 0c");

    const QString shop[3] = {{}, {}, QStringLiteral("Shop")};
    // Leading empty lines of the shop name are dropped, and "Shop" takes the first font, 03. An
    // empty line between two filled ones is dropped too, and the fonts follow in order: 03, then
    // 04.
    EXPECT_EQ(hex(*shopNameRecord(shop, std::span(fonts, 3), kPole)),
              "00 00 00 01 00 0f 00 11 03 04 53 68 6f 70 0c");
    const QString shopGap[3] = {QStringLiteral("A"), {}, QStringLiteral("C")};
    EXPECT_EQ(hex(*shopNameRecord(shopGap, std::span(fonts, 3), kPole)),
              "00 00 00 01 00 10 00 11 03 01 41 0d 04 01 43 0c");

    // A nine-digit key gives no record, and so does a 256-character line.
    EXPECT_FALSE(specialMessageRecord(100000000, message, std::span(fonts, 8), kPole));
    message[0] = QString(256, QLatin1Char('x'));
    EXPECT_FALSE(specialMessageRecord(1, message, std::span(fonts, 8), kPole));
}

TEST(ReferenceRecords, ScrollMessagesAndTheirSequence) {
    const std::array<QString, 3> lines{QStringLiteral("Hi"), QString(), QStringLiteral("Привет")};
    // Code page 866 on every device type, also on the SM-700.
    for (int type : {0, 6}) {
        const auto records =
            scrollMessageRecords(lines, ScaleTextEncoder(type, LanguageMode::Russian));
        // Each scroll line is its own record, with keys 1 to 3, a count, the text and 00. The
        // empty line is sent as one space.
        EXPECT_EQ(hex(records[0]), "00 00 00 01 00 0a 02 48 69 00");
        EXPECT_EQ(hex(records[1]), "00 00 00 02 00 09 01 20 00");
        EXPECT_EQ(hex(records[2]), "00 00 00 03 00 0e 06 8f e0 a8 a2 a5 e2 00");
    }
    const std::array<ScrollLineMode, 3> modes{{{0, 2}, {4, 1}, {3, 0}}};
    // Each line takes five bytes, so the length is 0x15 = 21 = 6 + 3 × 5.
    EXPECT_EQ(hex(scrollSequenceRecord(lines, modes)),
              "00 00 00 01 00 15 "
              "00 01 00 01 02 "  // line 1 scrolls left, fast
              "00 00 01 00 01 "  // line 2 empty, blinking (type 4)
              "00 03 03 01 00"); // line 3 sweeps, slow
}

TEST(ReferenceRecords, OperatorPasswordsAndRanges) {
    const ScaleOperatorRow op{7, QStringLiteral("Anna"), QStringLiteral("1234"), 500, 20};
    // The name is padded to 16 characters and the password 1234 is written as BCD 12 34. The two
    // PLU bounds are written as BCD8, 20 before 500, and the length is 0x2a = 42.
    EXPECT_EQ(hex(*operatorRecord(op, kPole)), "00 15 00 07 00 2a "
                                               "41 6e 6e 61 20 20 20 20 20 20 20 20 20 20 20 20 "
                                               "00 06 00 00 00 00 00 00 12 34 00 00 "
                                               "00 00 00 20 00 00 05 00");
    const ScaleOperatorRow wide{1, QStringLiteral("B"), QString(), -5, 5000000};
    // substr skips 34 bytes to reach the last eight. Bounds of -5 and 5000000 do not fail the
    // record; the limits 1 and 999999 are sent instead.
    EXPECT_EQ(hex(*operatorRecord(wide, kPole)).substr(3 * 34), "00 00 00 01 00 99 99 99");
    // ID 10000 is too wide for its two-byte field, and a password with a letter cannot be written
    // as BCD.
    EXPECT_FALSE(operatorRecord({10000, QStringLiteral("C"), {}, 1, 2}, kPole));
    EXPECT_FALSE(operatorRecord({1, QStringLiteral("C"), QStringLiteral("12a"), 1, 2}, kPole));

    // Each of the eight passwords is three BCD bytes, 1 as 00 00 01 and 999999 as 99 99 99, giving
    // length 0x1e = 30 = 6 + 8 × 3.
    EXPECT_EQ(hex(*passwordsRecord({1, 22, 333, 4444, 55555, 666666, 0, 999999})),
              "00 00 00 01 00 1e 00 00 01 00 00 22 00 03 33 00 44 44 05 55 55 66 66 66 "
              "00 00 00 99 99 99");
    // Seven digits do not fit three bytes, so the whole record fails.
    EXPECT_FALSE(passwordsRecord({1000000, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ReferenceRecords, KeyboardLayoutsPerModel) {
    KeyboardRow row;
    // Key k holds PLU k, so each record shows which key it came from. Types 3 and 12 send no
    // keyboard records.
    for (int k = 1; k <= 120; ++k)
        row.keys[static_cast<std::size_t>(k)] = k;
    row.keys[7] = 123456;
    row.operKey = true;
    const struct {
        int type;
        std::size_t count;
    } counts[] = {{0, 56}, {6, 56},  {14, 56}, {1, 32}, {13, 72}, {2, 100}, {8, 120},
                  {9, 96}, {10, 32}, {11, 32}, {5, 86}, {3, 0},   {12, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(keyboardRecords(c.type, row, false, {}, kPole).value().size(), c.count) << c.type;
    // A value of 10000000 plus n marks a function key; here it is function 75.
    row.keys[3] = 10000000 + 75;

    // SM-100/Kb: key 7 goes out as key number 9; a function key as its hex code.
    const auto kb = *keyboardRecords(11, row, true, {}, kPole);
    EXPECT_EQ(hex(kb[6]).substr(0, 35), "00 00 00 09 00 2c 00 02 34 56 00 00");
    EXPECT_EQ(hex(kb[2]).substr(0, 35), "00 00 00 15 00 2c 00 00 00 4b 01 00");
    // Every keyboard record is 0x2c = 44 bytes. With an empty name lookup, its last 32 bytes are
    // zero.
    EXPECT_EQ(recordTextToBytes(kb[0]).size(), 44);
    EXPECT_EQ(recordTextToBytes(kb[0]).right(32), QByteArray(32, '\0'));

    // Models without function values; the operator key becomes function 75.
    row.keys[3] = 3;
    const auto self = *keyboardRecords(2, row, false, {}, kPole);
    // On model 2, the last key (record key 0x100) carries the operator key as function 75 with
    // flag 01.
    EXPECT_EQ(hex(self[99]).substr(0, 35), "00 00 01 00 00 2c 00 00 00 75 01 00");
    const auto sm500 = *keyboardRecords(8, row, false, {}, kPole);
    EXPECT_EQ(hex(sm500[119]).substr(0, 35), "00 00 01 20 00 2c 00 00 00 75 01 00");
    // Key 101 on model 8 is a plain PLU, BCD 01 01 with flag 00.
    EXPECT_EQ(hex(sm500[100]).substr(0, 35), "00 00 01 01 00 2c 00 00 01 01 00 00");
    const auto sm500_96 = *keyboardRecords(9, row, false, {}, kPole);
    EXPECT_EQ(hex(sm500_96[48]).substr(0, 11), "00 00 00 61");
    EXPECT_EQ(hex(sm500_96[95]).substr(0, 35), "00 00 01 08 00 2c 00 00 00 75 01 00");
    // A function key on a model without function values fails the whole keyboard.
    row.keys[4] = 10000000 + 5;
    EXPECT_FALSE(keyboardRecords(2, row, false, {}, kPole).has_value());
}

TEST(ReferenceRecords, KeyboardOfTheDi90WritesHexAndLabels) {
    KeyboardRow row;
    row.keys[1] = 42;
    row.keys[37] = 7;
    const PluNameLookup names = [](std::int64_t plu) -> std::optional<QString> {
        if (plu == 42)
            return QStringLiteral("Сыр");
        return std::nullopt;
    };
    // On model 5, the PLU is written as hex, 42 as 2a, followed by 32 bytes of its name from the
    // lookup, padded with spaces.
    const auto keys = *keyboardRecords(5, row, false, names, kPole);
    const QByteArray first = recordTextToBytes(keys[0]);
    EXPECT_EQ(first.left(12).toHex(' '), "00 00 00 01 00 2c 00 00 00 2a 00 00");
    EXPECT_EQ(first.mid(12), QByteArray("\x91\xeb\xe0") + QByteArray(29, ' '));
    // Keys 11 and 12 have no PLU in the row and go out as 15 and 16 hex with flag 01.
    EXPECT_EQ(recordTextToBytes(keys[10]).left(12).toHex(' '),
              "00 00 00 0b 00 2c 00 00 00 15 01 00");
    EXPECT_EQ(recordTextToBytes(keys[11]).left(12).toHex(' '),
              "00 00 00 0c 00 2c 00 00 00 16 01 00");
    // Key 37 is key number 51 (hex 33); PLU 7 does not exist: 32 blanks.
    const QByteArray k37 = recordTextToBytes(keys[36]);
    EXPECT_EQ(k37.left(10).toHex(' '), "00 00 00 33 00 2c 00 00 00 07");
    EXPECT_EQ(k37.mid(12), QByteArray(32, ' '));
    // Record 62 is numbered c3 hex.
    EXPECT_EQ(recordTextToBytes(keys[61]).left(4).toHex(' '), "00 00 00 c3");
}

TEST(ReferenceRecords, LogotypeHeadsAndInvertedPixels) {
    const QByteArray bitmap = monochromeBitmap(128, 64, 1024);
    const QByteArray pole = recordTextToBytes(*logotypeRecord(bitmap, 0));
    // A 128 × 64 one-bit image has 1024 pixel bytes. With the 6-byte head the record is 1030 =
    // 0x406 bytes. The first pixels 00 01 come out inverted as ff fe.
    EXPECT_EQ(pole.left(8).toHex(' '), "00 00 00 01 04 06 ff fe");
    EXPECT_EQ(pole.size(), 1030);
    const QByteArray sm700 = recordTextToBytes(*logotypeRecord(bitmap, 6));
    // Type 6 puts 10 before the pixels, making 1031 = 0x407 bytes.
    EXPECT_EQ(sm700.left(8).toHex(' '), "00 01 00 00 04 07 10 ff");
    EXPECT_EQ(sm700.size(), 1031);
    // The short header form with its 6-byte palette.
    const QByteArray core =
        recordTextToBytes(*logotypeRecord(monochromeBitmap(128, 64, 1024, true), 5));
    EXPECT_EQ(core.left(9).toHex(' '), "00 01 00 00 04 07 10 ff fe");

    // Fewer pixel bytes than the size needs, a header that cannot be read, or 8 bits per pixel
    // (offset 28) all give no record.
    EXPECT_FALSE(logotypeRecord(monochromeBitmap(128, 64, 1000), 0)) << "short pixel data";
    EXPECT_FALSE(logotypeRecord(QByteArray("BM broken"), 0));
    QByteArray eightBit = bitmap;
    eightBit[28] = 8;
    EXPECT_FALSE(logotypeRecord(eightBit, 0));
}

TEST(ReferenceRecords, PicturesAndPictureScroll) {
    const QByteArray picture =
        recordTextToBytes(*pictureRecord(3, monochromeBitmap(64, 264, 2112)));
    // 64 / 8 × 264 = 2112 pixel bytes plus a 7-byte head gives 0x847 = 2119.
    EXPECT_EQ(picture.left(9).toHex(' '), "00 03 00 00 08 47 08 00 01");
    EXPECT_EQ(picture.size(), 2112 + 7);
    EXPECT_FALSE(pictureRecord(3, monochromeBitmap(64, 264, 0)));
    // Both no pixel data and too much pixel data are refused.
    EXPECT_FALSE(pictureRecord(3, monochromeBitmap(64, 264, 10233)));

    std::array<PictureScrollStep, 24> steps{};
    steps[0] = {12, 1, 2, 9};
    steps[1] = {0, 3, 1, 1}; // empty step: all zero
    const QByteArray scroll = recordTextToBytes(*pictureScrollRecord(steps));
    // Each of the 24 steps is 11 bytes: 6 + 24 × 11 = 270 = 0x10e. Step 1 is numbered 00 00 00 01,
    // and its picture 12 is in BCD.
    EXPECT_EQ(scroll.size(), 270);
    EXPECT_EQ(scroll.left(28).toHex(' '), "00 00 00 01 01 0e "
                                          "00 00 00 01 00 00 00 12 01 02 09 "
                                          "00 00 00 02 00 00 00 00 00 00 00");
    steps[2] = {5, 100, 0, 0};
    // The value 100 in a step makes the whole record fail.
    EXPECT_FALSE(pictureScrollRecord(steps));
}

TEST(ReferenceRecords, LabelFormatTextSplitsIntoRecords) {
    // Each record is cut as long as its own length field says: 0008 takes 16 digits and 0007 takes
    // 14. The trailing CR LF is left out.
    const auto records = splitLabelFormatText(QStringLiteral("000000010008AABB000000020007CC\r\n"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], QByteArray("000000010008AABB"));
    EXPECT_EQ((*records)[1], QByteArray("000000020007CC"));
    EXPECT_TRUE(splitLabelFormatText(QString())->empty());
    // A length past the end of the text, a length that is not hex, and a length of 2 (shorter than
    // the six-byte head) all fail.
    for (const char* broken : {"000000010008AA", "0000000100zzAABB", "000000010002"})
        EXPECT_FALSE(splitLabelFormatText(QString::fromLatin1(broken))) << broken;
}

TEST(ReferenceRecords, ClockRecord) {
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 59));
    // The seconds are not sent, so 59 here and 30 elsewhere give the same bytes. Type 10 adds the
    // length 00 0e after the key, and type 0 leaves it out.
    EXPECT_EQ(hex(clockRecord(when, 10)), "00 00 00 ff 00 0e 00 05 03 24 00 00 14 07");
    EXPECT_EQ(hex(clockRecord(when, 0)), "00 00 00 ff 00 05 03 24 00 00 14 07");
}

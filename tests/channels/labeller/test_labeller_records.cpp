// Labeller command records, byte for byte: the PLU records with their fixed-width
// and single-zero numbers, the barcode format and its E/F/J fields, the name and
// multi-barcode records, the ingredient parts with the 250-character rule, and the
// PLU number a record carries.
#include "channels/labeller/labeller_records.h"
#include "platform/codepages.h"

#include <QList>

#include <gtest/gtest.h>

using namespace zendra::channels;

namespace {

// A PLU that fills every field read by the first test's expected records. Each name line pairs a
// number with a text: {19, "Milk"} becomes "C19\tDMilk" and {13, "Fresh"} becomes "E13\tFFresh".
// The empty middle line leaves no field there.
LabellerPluValues milk() {
    LabellerPluValues plu;
    plu.plu = 1234;
    plu.group = 0;
    plu.barcodeData = QStringLiteral("2812345000000");
    plu.priceText = "01250";
    plu.tareGrams = 150;
    plu.sellByDays = 5;
    plu.sellByHours = 6;
    plu.ingredientReference = 999999;
    plu.maxWeightGrams = 2500;
    plu.nameLines = {{19, QStringLiteral("Milk")}, {17, QString()}, {13, QStringLiteral("Fresh")}};
    return plu;
}

// Keeps only the texts so record lists compare without markPlu.
std::vector<QByteArray> textsOf(const std::vector<LabellerRecord>& records) {
    std::vector<QByteArray> texts;
    for (const auto& record : records)
        texts.push_back(record.text);
    return texts;
}

} // namespace

// Six records come in the order WAAA, WAGA, WAWA, WADA, WAZA, WAXA. The PLU 1234 is written six
// wide as "001234". Tare 150 becomes "O1\tP0150", sell-by days 5 becomes V05 and hours 6 becomes
// I06. The ingredient reference goes into WAGA's C field, max weight 2500 becomes "O002500" and
// distance -5 becomes "O1" with "P-0005".
TEST(LabellerRecords, PluRecordsInOrderWithFixedWidthsAndSingleZeros) {
    LabellerRecordSettings settings;
    settings.uploadTare = true;
    settings.distance = -5;
    std::vector<LabellerRecord> out;
    appendLabellerPluRecords(out, milk(), settings);
    const std::vector<QByteArray> expected{
        "WAAA001234\tB0\tC28\tD1\tE012345\tF0\tJ1\tG22\tH1\tI1\tL0\tK01250\tO1\tP0150\tU1\tV05\tW0"
        "\t",
        "WAGA001234\tB1\tC999999\tN1\tO002500\tP21\t",
        "WAWA001234\tB1\tC0\tO1\tD01\tP-0005\tQ1\t",
        "WADA001234\tB0\tC19\tDMilk\tE13\tFFresh\t",
        "WAZA001234\tH1\tI06\t",
        "WAXA001234\tD0004\tE0\tF0\t",
    };
    EXPECT_EQ(textsOf(out), expected);
    // Only the last record of a PLU without multi-barcodes marks it as sent.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_EQ(out[i].markPlu, 0u) << out[i].text.constData();
    EXPECT_EQ(out.back().markPlu, 1234u);
}

// Tare fields appear only when uploadTare is set and the tare is non-zero; a zero tare with the
// flag set still sends nothing.
TEST(LabellerRecords, TareOnlyWithTheStatusBitAndATare) {
    const struct {
        bool uploadTare;
        int tare;
        bool sent;
    } cases[] = {{true, 150, true}, {false, 150, false}, {true, 0, false}};
    for (const auto& c : cases) {
        LabellerPluValues plu = milk();
        plu.tareGrams = c.tare;
        LabellerRecordSettings settings;
        settings.uploadTare = c.uploadTare;
        std::vector<LabellerRecord> out;
        appendLabellerPluRecords(out, plu, settings);
        EXPECT_EQ(out[0].text.contains("\tO1\tP"), c.sent) << c.uploadTare << " " << c.tare;
    }
}

// A negative distance sets O1 and writes a sign plus four digits. Zero writes a single "0", and 12
// writes "O0" with "P0012". With only a minimum weight of 10 g, WAGA carries "L1\tM000010" and no
// N/O pair.
TEST(LabellerRecords, DistanceSignAndWeightLimits) {
    const struct {
        int distance;
        QByteArray fields;
    } cases[] = {{-5, "\tO1\tD01\tP-0005\t"}, {0, "\tO0\tD01\tP0\t"}, {12, "\tO0\tD01\tP0012\t"}};
    for (const auto& c : cases) {
        LabellerRecordSettings settings;
        settings.distance = c.distance;
        std::vector<LabellerRecord> out;
        appendLabellerPluRecords(out, milk(), settings);
        EXPECT_TRUE(out[2].text.contains(c.fields)) << out[2].text.constData();
    }
    LabellerPluValues plu = milk();
    plu.minWeightGrams = 10;
    plu.maxWeightGrams = 0;
    std::vector<LabellerRecord> out;
    appendLabellerPluRecords(out, plu, {});
    EXPECT_EQ(out[1].text, "WAGA001234\tB1\tC999999\tL1\tM000010\tP21\t");
}

// Numbers wider than their field are written whole: seven digits for 9999999 and six for the
// group.
TEST(LabellerRecords, WideNumbersAreWrittenWhole) {
    LabellerPluValues plu = milk();
    plu.group = 123456;
    plu.plu = 9999999;
    std::vector<LabellerRecord> out;
    appendLabellerPluRecords(out, plu, {});
    EXPECT_TRUE(out[0].text.startsWith("WAAA9999999\tB123456\t")) << out[0].text.constData();
}

// A multi-barcode text adds a seventh record, WAYA, and moves the sent mark: WAXA and WAYA both
// carry 1234. Empty text fields go out as a single space.
TEST(LabellerRecords, MultiBarcodeRecordOnlyWithTextsAndItMarksThePlu) {
    LabellerPluValues plu = milk();
    plu.multi1Type = 1;
    plu.multi1Data = QStringLiteral("ABC");
    std::vector<LabellerRecord> out;
    appendLabellerPluRecords(out, plu, {});
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[6].text, "WAYA001234\tB1\tC03\tDABC\tE0\tF0\tG \tH0\tI0\tJ \tK0\tL0\tM \t");
    EXPECT_EQ(out[5].markPlu, 1234u);
    EXPECT_EQ(out[6].markPlu, 1234u);
}

// The tab inside the name becomes a space before the CP866 conversion, so it cannot split fields.
// An empty name is sent as one space.
TEST(LabellerRecords, TextsAreCp866WithoutFieldBreakingCharacters) {
    LabellerPluValues plu = milk();
    plu.nameLines = {{19, QStringLiteral("Мол\tоко")}};
    std::vector<LabellerRecord> out;
    appendLabellerPluRecords(out, plu, {});
    EXPECT_EQ(out[3].text, "WADA001234\tB0\tC19\tD" +
                               zendra::platform::toCp866(QStringLiteral("Мол око")) + "\t");
    plu.nameLines = {{19, QString()}};
    out.clear();
    appendLabellerPluRecords(out, plu, {});
    EXPECT_EQ(out[3].text, "WADA001234\tB0\tC19\tD \t");
}

// For labeller type 0, goods type 7 gets the same format as goods type 0, 22.
TEST(LabellerRecords, BarcodeFormatFromLabellerTypeAndGoodsType) {
    const struct {
        int type, goods, format;
    } cases[] = {{0, 0, 22}, {0, 1, 4}, {0, 2, 1},  {0, 3, 1},  {0, 7, 22}, {1, 1, 0},
                 {3, 1, 2},  {3, 3, 2}, {3, 0, 18}, {3, 2, 18}, {10, 1, 9}, {10, 0, 25}};
    for (const auto& c : cases)
        EXPECT_EQ(labellerBarcodeFormat(c.type, c.goods), c.format) << c.type << "/" << c.goods;
}

// With barcode "2812345678901", E is either "0" plus digits 2–6 ("012345"), digits 2–6 plus "0"
// ("123450"), or digits 2–7 ("123456"). F is one digit or digits 8–11 ("7890"), and J follows
// goods type.
TEST(LabellerRecords, BarcodeFieldsFollowGoodsTypeOrFormat) {
    const QString barcode = QStringLiteral("2812345678901");
    const struct {
        int type, goods;
        QByteArray e, f, j;
    } cases[] = {
        {0, 0, "012345", "0", "1"},    {0, 1, "123450", "1", "2"},    {0, 2, "012345", "0", "1"},
        {0, 3, "012345", "0", "2"},    {5, 1, "123456", "7890", "2"}, // format 4
        {5, 0, "123456", "7890", "1"},                                // format 20
        {4, 1, "123450", "0", "2"},                                   // format 3
        {4, 0, "123450", "0", "1"},                                   // format 19
        {9, 1, "012345", "1", "2"},                                   // format 8
        {9, 0, "012345", "0", "1"},                                   // format 24
    };
    for (const auto& c : cases) {
        const auto fields = labellerBarcodeFields(c.type, c.goods, barcode);
        EXPECT_EQ(fields.e, c.e) << c.type << "/" << c.goods;
        EXPECT_EQ(fields.f, c.f) << c.type << "/" << c.goods;
        EXPECT_EQ(fields.j, c.j) << c.type << "/" << c.goods;
    }
}

// Lines go three to a record as E/F, G/H, I/J pairs, so four lines give part B0 with a–c and part
// B1 with d alone. The reference 42 is written four wide as "0042".
TEST(LabellerRecords, IngredientOfFourLinesGivesTwoParts) {
    LabellerIngredientSettings settings;
    settings.textCentered = true;
    for (int i = 0; i < 15; ++i)
        settings.fonts[std::size_t(i)] = i + 1;
    std::array<QString, 15> lines;
    lines[0] = QStringLiteral("a");
    lines[1] = QStringLiteral("b");
    lines[2] = QStringLiteral("c");
    lines[3] = QStringLiteral("d");
    std::vector<LabellerRecord> out;
    appendLabellerIngredientRecords(out, 42, lines, settings);
    const std::vector<QByteArray> expected{"WARA0042\tB0\tE01\tFa\tG02\tHb\tI03\tJc\t",
                                           "WARA0042\tB1\tE04\tFd\t"};
    EXPECT_EQ(textsOf(out), expected);
}

// A string length of 4 pads "ab" to four characters but leaves "cdefg" whole. The empty second
// line goes out as a space, and empty trailing lines add no fields. A reference of 0 is written as
// a single "0".
TEST(LabellerRecords, IngredientLinesPaddedAndGapsSentAsSpace) {
    LabellerIngredientSettings settings;
    settings.stringLength = 4;
    std::array<QString, 15> lines;
    lines[0] = QStringLiteral("ab");
    lines[2] = QStringLiteral("cdefg");
    std::vector<LabellerRecord> out;
    appendLabellerIngredientRecords(out, 0, lines, settings);
    EXPECT_EQ(textsOf(out), std::vector<QByteArray>{"WARA0\tB0\tE0\tFab  \tG0\tH \tI0\tJcdefg\t"});

    // Padding "x" to 100 would add 99 spaces, but only 60 are added.
    settings.stringLength = 100; // at most 60 spaces are added
    lines = {};
    lines[0] = QStringLiteral("x");
    out.clear();
    appendLabellerIngredientRecords(out, 7, lines, settings);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "WARA0007\tB0\tE0\tFx" + QByteArray(60, ' ') + "\t");

    out.clear();
    // With every line empty, no record is queued.
    appendLabellerIngredientRecords(out, 7, {}, settings);
    EXPECT_TRUE(out.empty());
}

// A part holding three 90-character lines exceeds 250 bytes and is dropped. In the second case the
// lone "g" after a dropped part is dropped too. In the first case the short last part "d" is kept.
TEST(LabellerRecords, OverlongIngredientPartsAreLeftOutAndSoIsTheLastIncompleteOne) {
    LabellerIngredientSettings settings;
    settings.textCentered = true;
    const QString longLine(90, QLatin1Char('x'));
    const struct {
        const char* name;
        std::vector<QString> lines;
        std::vector<QByteArray> parts; // the part numbers queued
    } cases[] = {
        {"nothing too long", {"a", "b", "c", "d"}, {"B0", "B1"}},
        {"part 1 too long", {"a", "b", "c", longLine, longLine, longLine, "g"}, {"B0"}},
        {"full last part stays", {longLine, longLine, longLine, "d", "e", "f"}, {"B1"}},
    };
    for (const auto& c : cases) {
        std::array<QString, 15> lines;
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lines[i] = c.lines[i];
        std::vector<LabellerRecord> out;
        appendLabellerIngredientRecords(out, 1, lines, settings);
        std::vector<QByteArray> parts;
        for (const auto& record : out) {
            EXPECT_LE(record.text.size(), 250) << c.name;
            // The second tab-separated field is the part number, "B0" or "B1".
            parts.push_back(record.text.split('\t').at(1));
        }
        EXPECT_EQ(parts, c.parts) << c.name;
    }
}

TEST(LabellerRecords, FixedRecordsAndThePluARecordCarries) {
    EXPECT_EQ(labellerTotalsResetRecord().text, "DBA0\t");
    EXPECT_EQ(textsOf(labellerClearRecords()),
              (std::vector<QByteArray>{"DAAA1\t", "DARA1\t", "DAWA1\t", "DAGA1\t", "DADA1\t"}));
    // labellerRecordPlu reads the number after "WAAA". The clear record and the ingredient record
    // give -1.
    EXPECT_EQ(labellerRecordPlu("WAAA001234\tB0\t"), 1234);
    EXPECT_EQ(labellerRecordPlu("DAAA1\t"), -1);
    EXPECT_EQ(labellerRecordPlu("WARA0042\tB0\t"), -1);
}

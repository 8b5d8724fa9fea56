// The packer files byte for byte: file names, the PLU record (field count,
// name block in both modes, shelf life and label format by packer type, price,
// second barcode, quotes, code page), the PLU selection rules, the ingredient
// and special-message records, and the report line parser.
#include "catalogue/settings.h"
#include "channels/packer/packer_files.h"
#include "channels/packer/packer_report.h"

#include <gtest/gtest.h>

#include <map>

using namespace zendra;
using channels::PackerPlu;
using channels::PackerRecordSettings;

namespace {

// Fields of one written line as written (quotes kept); every field ends in a
// comma and the line in CR LF, which is checked too.
QList<QByteArray> fieldsOf(const QByteArray& line) {
    // Splits on commas outside quotes; chopped(2) drops the CR LF and leaves a body ending in a
    // comma, so a well-formed line leaves the last field empty.
    EXPECT_TRUE(line.endsWith(",\r\n")) << line.constData();
    const QByteArray body = line.chopped(2);
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '"')
            quoted = !quoted; // a doubled quote toggles twice
        if (c == ',' && !quoted) {
            fields.append(field);
            field.clear();
        } else {
            field.append(c);
        }
    }
    EXPECT_TRUE(field.isEmpty()) << "text after the last comma";
    return fields;
}

// Field n (counting from 1) of a line.
QByteArray field(const QByteArray& line, int n) {
    const QList<QByteArray> fields = fieldsOf(line);
    // An index past the end gives "<missing>", so the comparison fails with a readable value.
    return n <= fields.size() ? fields[n - 1] : QByteArray("<missing>");
}

// The expectations below show what each value becomes: the seven-digit EAN is padded to
// "2012345000000", the price to "01250", and nIngred appears as 77 in field 50.
PackerPlu samplePlu() {
    PackerPlu plu;
    plu.number = 4711;
    plu.unitPrice = *platform::Fixed4::parse(QStringLiteral("12.5"));
    plu.eanData = QStringLiteral("2012345");
    plu.sellDate = 0;
    plu.sellTime = 30;
    plu.nIngred = 77;
    plu.commodity = {QStringLiteral("Gouda"), QString(), QString(), QString()};
    return plu;
}

// A type 3 packer with automatic name layout; the four line fonts show up in the separate-lines
// test as 14, 12, 13 and 11, each value plus 11.
PackerRecordSettings sampleSettings() {
    PackerRecordSettings s;
    s.deviceType = channels::kPackerType;
    s.headWidth = 60;
    s.labelWidth = 58;
    s.autoCommodity = true;
    s.lineFonts = {3, 1, 2, 0};
    return s;
}

} // namespace

// The last part of the address is padded to three digits: 25 gives 025, 7 gives 007, 123 stays
// 123.
TEST(PackerFiles, NamesFollowTheAddressesLastPart) {
    const channels::PackerFileNames names = channels::packerFileNames(QStringLiteral("127.0.1.25"));
    EXPECT_EQ(names.plu, QStringLiteral("PLU0D025.csv"));
    EXPECT_EQ(names.ingredients, QStringLiteral("ING0D025.csv"));
    EXPECT_EQ(names.messages, QStringLiteral("SPM0D025.csv"));
    EXPECT_EQ(names.report, QStringLiteral("RES1U025.csv"));
    EXPECT_EQ(names.reset, QStringLiteral("RES1DALL.csv"));
    EXPECT_EQ(channels::packerFileNames(QStringLiteral("127.0.0.7")).plu,
              QStringLiteral("PLU0D007.csv"));
    EXPECT_EQ(channels::packerFileNames(QStringLiteral("127.0.0.123")).report,
              QStringLiteral("RES1U123.csv"));
}

TEST(PackerFiles, PluRecordWholeLine) {
    // Every field of a type 3 line; the ones not listed are empty.
    const std::map<int, QByteArray> expected{
        {2, "0"},     {4, "4711"}, {6, "2012345000000"}, {7, "25"}, {8, "22"}, {9, "\"Gouda\""},
        {19, "0"},    {20, "0"},   {21, "01250"},        {27, "1"}, {29, "1"}, {30, "001"},
        {33, "1"},    {48, "51"},  {50, "77"},           {87, "1"}, {95, "3"}, {110, "1"},
        {111, "006"},
    };
    // Builds the expected line as 111 fields, each followed by a comma, with CR LF at the end.
    QByteArray line;
    for (int n = 1; n <= 111; ++n) {
        const auto it = expected.find(n);
        line += (it == expected.end() ? QByteArray() : it->second) + ",";
    }
    line += "\r\n";
    PackerRecordSettings s = sampleSettings();
    s.ingredientsByRef = true;
    EXPECT_EQ(channels::packerPluRecord(samplePlu(), s), line);
}

// Only a non-empty eanData2 adds the 44 extra fields; hasPlu2 alone leaves 111.
TEST(PackerFiles, SecondBarcodeMakes155Fields) {
    PackerPlu plu = samplePlu();
    PackerRecordSettings s = sampleSettings();
    s.barcodeFormat2 = 7;
    EXPECT_EQ(fieldsOf(channels::packerPluRecord(plu, s)).size(), 111);
    plu.hasPlu2 = true; // a TPLU2 row without a second barcode changes nothing
    EXPECT_EQ(fieldsOf(channels::packerPluRecord(plu, s)).size(), 111);
    plu.eanData2 = QStringLiteral("123456789012345678");
    const QByteArray line = channels::packerPluRecord(plu, s);
    const QList<QByteArray> fields = fieldsOf(line);
    ASSERT_EQ(fields.size(), 155);
    // The 18-digit barcode is cut to its first 14 digits in field 114, field 115 holds
    // barcodeFormat2, and field 111 keeps its value.
    EXPECT_EQ(fields[113], "12345678901234");
    EXPECT_EQ(fields[114], "7");
    EXPECT_EQ(fields[110], "006");
    for (int n : {112, 113})
        EXPECT_TRUE(fields[n - 1].isEmpty()) << n;
    for (int n = 116; n <= 155; ++n)
        EXPECT_TRUE(fields[n - 1].isEmpty()) << n;
}

TEST(PackerFiles, ShelfLifeAndLabelFormatByPackerType) {
    struct Case {
        const char* what;
        int type, sellDate, sellTime;
        const char *unit, *value, *hours;
    };
    // Type 3 splits sellTime into days and hours: 30 gives 001 and 006, 7 gives 000 and 007; with
    // sellDate 5 the days are 005 and the hours 000. Type 7 writes unit 2 with the hours (030)
    // only when there is no sellDate, and leaves field 111 empty.
    const Case cases[] = {
        {"type 3 hours", 3, 0, 30, "1", "001", "006"},
        {"type 7 hours", 7, 0, 30, "2", "030", ""},
        {"type 3 days", 3, 5, 30, "1", "005", "000"},
        {"type 7 days", 7, 5, 30, "1", "005", ""},
        {"type 7 nothing", 7, 0, 0, "1", "000", ""},
        {"type 3 under a day", 3, 0, 7, "1", "000", "007"},
    };
    for (const Case& c : cases) {
        PackerPlu plu = samplePlu();
        plu.sellDate = c.sellDate;
        plu.sellTime = c.sellTime;
        PackerRecordSettings s = sampleSettings();
        s.deviceType = c.type;
        const QByteArray line = channels::packerPluRecord(plu, s);
        EXPECT_EQ(field(line, 29), c.unit) << c.what;
        EXPECT_EQ(field(line, 30), c.value) << c.what;
        EXPECT_EQ(field(line, 111), c.hours) << c.what;
    }

    struct Format {
        int type, lformat;
        bool fromPlu, hasPlu2;
        int pluFormat;
        const char* written;
    };
    // Pinned pairs: type 3 writes 51 as given; type 7 turns 51 into 21, keeps 12 and turns 30 into
    // 0. Taken from the PLU, 55 stays 55 on type 3 and becomes 25 on type 7, and type 3 without a
    // TPLU2 row writes 1.
    const Format formats[] = {
        {3, 51, false, false, 0, "51"}, {7, 51, false, false, 0, "21"},
        {7, 12, false, false, 0, "12"}, {7, 30, false, false, 0, "0"},
        {7, 51, true, true, 55, "25"},  {3, 51, true, true, 55, "55"},
        {3, 51, true, false, 0, "1"},
    };
    for (const Format& f : formats) {
        PackerPlu plu = samplePlu();
        plu.hasPlu2 = f.hasPlu2;
        plu.packLabelFormat = f.pluFormat;
        PackerRecordSettings s = sampleSettings();
        s.deviceType = f.type;
        s.labelFormat = f.lformat;
        s.labelFormatFromPlu = f.fromPlu;
        EXPECT_EQ(field(channels::packerPluRecord(plu, s), 48), f.written)
            << f.type << "/" << f.lformat << "/" << f.fromPlu;
    }
}

TEST(PackerFiles, NameBlockInSeparateLinesMode) {
    PackerRecordSettings s = sampleSettings();
    s.autoCommodity = false;
    const QList<QByteArray> fields = fieldsOf(channels::packerPluRecord(samplePlu(), s));
    // Fields 8 to 18 hold the name block: a font and a text for each of the four lines, with empty
    // lines written as a quoted space and the last three fields empty.
    const QList<QByteArray> block = fields.mid(7, 11);
    EXPECT_EQ(block, (QList<QByteArray>{"14", "\"Gouda\"", "12", "\" \"", "13", "\" \"", "11",
                                        "\" \"", "", "", ""}));

    // An empty first line becomes the dashes while the second line keeps its own place at field
    // 11.
    PackerPlu nameless = samplePlu();
    nameless.commodity = {QString(), QStringLiteral("second"), QString(), QString()};
    const QByteArray line = channels::packerPluRecord(nameless, s);
    EXPECT_EQ(field(line, 9), "\"----------\"");
    EXPECT_EQ(field(line, 11), "\"second\"");
}

TEST(PackerFiles, NameBlockInAutomaticMode) {
    PackerPlu plu = samplePlu();
    // Trailing spaces are dropped and the third line is joined to the second, so two printed lines
    // remain, both in font 19, with a plain space between them.
    plu.commodity = {QStringLiteral("Aaaaaaaaaa "), QStringLiteral("Bbbbbbbbbb "),
                     QStringLiteral("Cccccccc"), QString()};
    const QList<QByteArray> fields = fieldsOf(channels::packerPluRecord(plu, sampleSettings()));
    EXPECT_EQ(fields.mid(7, 11),
              (QList<QByteArray>{"19", "\"Aaaaaaaaaa\"", "0", " ", "19", "\"Bbbbbbbbbb Cccccccc\"",
                                 "", "", "", "", ""}));

    // With no text at all the block holds only font 22 and the dashes.
    PackerPlu empty = samplePlu();
    empty.commodity = {};
    EXPECT_EQ(fieldsOf(channels::packerPluRecord(empty, sampleSettings())).mid(7, 11),
              (QList<QByteArray>{"22", "\"----------\"", "", "", "", "", "", "", "", "", ""}));
}

TEST(PackerFiles, QuotesDoubledAndTextInTheCodePage) {
    PackerPlu plu = samplePlu();
    plu.commodity = {QStringLiteral("Say \"cheese\""), QString(), QString(), QString()};
    PackerRecordSettings s = sampleSettings();
    EXPECT_EQ(field(channels::packerPluRecord(plu, s), 9), "\"Say \"\"cheese\"\"\"");
    s.autoCommodity = false;
    EXPECT_EQ(field(channels::packerPluRecord(plu, s), 9), "\"Say \"\"cheese\"\"\"");

    // Text is converted to the packer's code page; the euro sign has no byte there and is written
    // as "?".
    plu.commodity = {QStringLiteral("Молоко €"), QString(), QString(), QString()};
    EXPECT_EQ(field(channels::packerPluRecord(plu, s), 9), "\"\x8C\xAE\xAB\xAE\xAA\xAE ?\"");
}

// The text of a quoted field, or "<broken>" when a quote inside is not doubled.
QByteArray unquoted(const QByteArray& field) {
    if (field.size() < 2 || !field.startsWith('"') || !field.endsWith('"'))
        return "<broken>";
    QByteArray text;
    for (qsizetype i = 1; i + 1 < field.size(); ++i) {
        if (field[i] == '"') {
            // A pair, and not the closing quote.
            if (i + 2 >= field.size() || field[i + 1] != '"')
                return "<broken>";
            ++i;
        }
        text += field[i];
    }
    return text;
}

// Names of 20, 40 and 100 characters, solid or with a space every eight, get one quote at each
// position, plus names made only of quotes; every layout must keep the field count and a quoted
// first line that is a prefix of the name.
TEST(PackerFiles, QuotesInALaidOutNameNeverBreakTheRecord) {
    // Names with quotes at every position, cut by each layout rule: no space
    // (after B - 2), a second line cut to B - 1 or D - 1, and names of quotes only.
    auto quoteAt = [](QString name, int at) {
        name[at] = QLatin1Char('"');
        return name;
    };
    std::vector<QString> names;
    for (int length : {20, 40, 100}) {
        const QString solid(length, QLatin1Char('a'));
        QString spaced = solid;
        for (int i = 7; i < length; i += 8)
            spaced[i] = QLatin1Char(' ');
        for (int at = 0; at < length; ++at) {
            names.push_back(quoteAt(solid, at));
            names.push_back(quoteAt(spaced, at));
        }
        names.push_back(QString(length, QLatin1Char('"')));
    }
    const struct {
        const char* what;
        QString secondBarcode;
        int fields;
    } shapes[] = {{"one barcode", {}, 111}, {"two barcodes", QStringLiteral("4000000000017"), 155}};
    int broken = 0;
    for (const auto& shape : shapes) {
        for (int labelWidth : {37, 40, 43, 58, 75}) {
            for (int headWidth : {60, 75}) {
                for (bool clip : {false, true}) {
                    // The second barcode is apart from the name: one layout is enough.
                    if (shape.fields == 155 && (labelWidth != 58 || headWidth != 60 || clip))
                        continue;
                    PackerRecordSettings s = sampleSettings();
                    s.labelWidth = labelWidth;
                    s.headWidth = headWidth;
                    s.clipSecondLine = clip;
                    for (const QString& name : names) {
                        PackerPlu plu = samplePlu();
                        plu.commodity = {name, QString(), QString(), QString()};
                        plu.hasPlu2 = !shape.secondBarcode.isEmpty();
                        plu.eanData2 = shape.secondBarcode;
                        const QList<QByteArray> fields =
                            fieldsOf(channels::packerPluRecord(plu, s));
                        const bool whole =
                            fields.size() == shape.fields && unquoted(fields[8]) != "<broken>" &&
                            name.toLatin1().startsWith(unquoted(fields[8])) &&
                            (fields[12].isEmpty() || unquoted(fields[12]) != "<broken>");
                        // Only the first five failures are reported, so a broken layout does not
                        // flood the output.
                        if (!whole && ++broken <= 5)
                            ADD_FAILURE()
                                << shape.what << ", label " << labelWidth << ", head " << headWidth
                                << (clip ? ", clipped" : "") << ": " << name.toStdString()
                                << " gives " << fields.size() << " fields";
                    }
                }
            }
        }
    }
    EXPECT_EQ(broken, 0);
}

TEST(PackerFiles, NumbersAfterGroupToDvc) {
    PackerPlu plu = samplePlu();
    plu.number = 123456;
    PackerRecordSettings s = sampleSettings();
    // With groupToDvc, 123456 keeps its last five digits, 23456, in field 4 and, with ingredients
    // in the PLU and special messages on, also in fields 50 and 87.
    s.groupToDvc = true;
    s.loadSpecMessages = true;
    s.ingredientsByRef = false;
    s.ingredientsInPlu = true;
    const QByteArray line = channels::packerPluRecord(plu, s);
    EXPECT_EQ(field(line, 4), "23456");
    EXPECT_EQ(field(line, 50), "23456");
    EXPECT_EQ(field(line, 87), "23456");
    s.groupToDvc = false;
    EXPECT_EQ(field(channels::packerPluRecord(plu, s), 4), "123456");
    // Seven-digit and five-digit numbers pass unchanged.
    EXPECT_EQ(channels::packerPluNumber(1234567, true), 1234567);
    EXPECT_EQ(channels::packerPluNumber(12345, true), 12345);
}

TEST(PackerFiles, PluSelectionRules) {
    struct Case {
        const char* what;
        std::int64_t number;
        bool groupToDvc, hasPlu2, blockLoad, approved, confirmNew, dontZero;
        const char* price;
        bool taken;
    };
    // Number 0 is refused, also when groupToDvc turns 100000 into 0. With a TPLU2 row, blockLoad
    // refuses, and confirmNew requires approval; without a row, confirmNew refuses. A zero price
    // is refused only with dontUploadZeroPrice.
    const Case cases[] = {
        {"plain", 5, false, false, false, false, false, false, "1", true},
        {"number 0", 0, false, false, false, false, false, false, "1", false},
        {"0 after GroupToDVC", 100000, true, false, false, false, false, false, "1", false},
        {"blocked", 5, false, true, true, true, false, false, "1", false},
        {"not approved", 5, false, true, false, false, true, false, "1", false},
        {"approved", 5, false, true, false, true, true, false, "1", true},
        {"no TPLU2 row, approval asked", 5, false, false, false, false, true, false, "1", false},
        {"zero price kept back", 5, false, false, false, false, false, true, "0", false},
        {"zero price sent", 5, false, false, false, false, false, false, "0", true},
    };
    for (const Case& c : cases) {
        PackerPlu plu = samplePlu();
        plu.number = c.number;
        plu.hasPlu2 = c.hasPlu2;
        plu.blockLoad = c.blockLoad;
        plu.approved = c.approved;
        plu.unitPrice = *platform::Fixed4::parse(QString::fromLatin1(c.price));
        PackerRecordSettings s = sampleSettings();
        s.groupToDvc = c.groupToDvc;
        s.confirmNewPlu = c.confirmNew;
        s.dontUploadZeroPrice = c.dontZero;
        EXPECT_EQ(channels::packerTakesPlu(plu, s), c.taken) << c.what;
    }
}

// An ingredient record has 43 fields: two empty, 1, the number, 0, then a font and text pair per
// line, with empty lines written as 0 and "".
TEST(PackerFiles, IngredientRecord) {
    std::array<QString, 15> lines;
    lines[0] = QStringLiteral("Milk, \"salt\"");
    lines[2] = QStringLiteral("Cultures");
    PackerRecordSettings s = sampleSettings();
    s.ingredientFont = 13;
    s.ingredientLineLength = 20;
    const QByteArray line = channels::packerIngredientRecord(77, lines, s);
    const QList<QByteArray> fields = fieldsOf(line);
    ASSERT_EQ(fields.size(), 43);
    EXPECT_EQ(fields.mid(0, 5), (QList<QByteArray>{"", "", "1", "77", "0"}));
    EXPECT_EQ(fields[5], "13");
    // "Milk, \"salt\"" has 12 characters, so 8 spaces pad it to 20 before its quotes are doubled.
    EXPECT_EQ(fields[6], "\"Milk, \"\"salt\"\"        \""); // padded to 20, then quotes doubled
    EXPECT_EQ(fields.mid(7, 2), (QList<QByteArray>{"0", "\"\""}));
    EXPECT_EQ(fields.mid(9, 2), (QList<QByteArray>{"13", "\"Cultures            \""}));
    EXPECT_EQ(fields.mid(33, 10),
              (QList<QByteArray>{"0", "\"\"", "0", "", "0", "", "0", "", "0", "0"}));

    // Centered text gets no padding.
    s.textCentered = true;
    EXPECT_EQ(fieldsOf(channels::packerIngredientRecord(77, lines, s))[10], "\"Cultures\"");
    s.textCentered = false;
    // A length of 100 adds 60 spaces to "Cultures", not 92.
    s.ingredientLineLength = 100; // at most 60 spaces are added
    EXPECT_EQ(fieldsOf(channels::packerIngredientRecord(77, lines, s))[10],
              "\"Cultures" + QByteArray(60, ' ') + "\"");
}

// A special-message record has 41 fields; groupToDvc cuts 123456 to 23456 here too. Each of the
// eight message lines uses font 13, even when empty, and fields 22 to 41 hold ten pairs of 0 and
// "".
TEST(PackerFiles, SpecialMessageRecord) {
    std::array<QString, 8> lines;
    lines[0] = QStringLiteral("Keep cool");
    PackerRecordSettings s = sampleSettings();
    s.groupToDvc = true;
    const QList<QByteArray> fields = fieldsOf(channels::packerMessageRecord(123456, lines, s));
    ASSERT_EQ(fields.size(), 41);
    EXPECT_EQ(fields.mid(0, 7),
              (QList<QByteArray>{"", "", "1", "23456", "0", "13", "\"Keep cool\""}));
    EXPECT_EQ(fields.mid(7, 2), (QList<QByteArray>{"13", "\"\""}));
    for (int n = 22; n <= 41; n += 2) {
        EXPECT_EQ(fields[n - 1], "0") << n;
        EXPECT_EQ(fields[n], "\"\"") << n + 1;
    }
}

TEST(PackerFiles, ReportLines) {
    // Fields 5, 14, 15 and 16 hold PLU, packs, grams and amount; the seventeenth field is ignored.
    auto line = [](const char* plu, const char* packs, const char* grams, const char* amount) {
        return QByteArray("1,2,3,4,") + plu + ",6,7,8,9,10,11,12,13," + packs + "," + grams + "," +
               amount + ",17";
    };
    // 1500 grams becomes weight 1.5, and amount 12345 becomes 123.45, as 5 becomes 0.05.
    const auto good = channels::parsePackerReportLine(line("4711", "12", "1500", "12345"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->plu, 4711u);
    EXPECT_EQ(good->count, 12);
    EXPECT_EQ(good->weight, *platform::Fixed4::parse(QStringLiteral("1.5")));
    EXPECT_EQ(good->amount, *platform::Fixed4::parse(QStringLiteral("123.45")));

    EXPECT_EQ(channels::parsePackerReportLine(line("1", "1", "1", "5"))->amount,
              *platform::Fixed4::parse(QStringLiteral("0.05")));
    // An unreadable or overflowing amount is read as zero, while the line is still accepted.
    for (const char* unreadable : {"n/a", "", "9223372036854775807"})
        EXPECT_EQ(channels::parsePackerReportLine(line("1", "1", "1", unreadable))->amount,
                  platform::Fixed4())
            << unreadable;
    // Exactly 16 fields is enough.
    EXPECT_TRUE(channels::parsePackerReportLine("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));

    // A line is refused when the PLU, packs or grams field is unreadable, when grams would
    // overflow, or when it has fewer than 16 fields.
    const QByteArray refused[] = {
        "DATE,TIME,NO,DEPT,PLU,A,B,C,D,E,F,G,H,PACKS,WEIGHT,AMOUNT", // a header line
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15",                       // 15 fields
        line("x1", "1", "1", "1"),
        line("1", "many", "1", "1"),
        line("1", "1", "", "1"),
        line("1", "1", "9223372036854775807", "1"), // would overflow when scaled
        "",
    };
    for (const QByteArray& bad : refused)
        EXPECT_FALSE(channels::parsePackerReportLine(bad)) << bad.constData();
}

TEST(PackerFiles, SettingsTakenFromTheStore) {
    catalogue::Settings settings;
    settings.Packer.BarcodeFormat = 3;
    settings.Packer.LFormat = 52;
    settings.Packer.LabelWidth = 40;
    settings.PLU.AutoCommodity = false;
    settings.PLU.FontSize3 = 5;
    settings.Communication.GroupToDVC = true;
    settings.fieldFlags = catalogue::deriveFieldFlags(157, 0b00000100, 3); // ingredients by ref
    // Device type and head width come from the arguments; the rest comes from the Packer, PLU and
    // Communication sections and the field flags.
    const PackerRecordSettings s = PackerRecordSettings::from(
        settings, channels::kPacker4600Type, 75, localisation::LanguageMode::Georgian);
    EXPECT_EQ(s.deviceType, 7);
    EXPECT_EQ(s.headWidth, 75);
    EXPECT_EQ(s.barcodeFormat, 3);
    EXPECT_EQ(s.labelFormat, 52);
    EXPECT_EQ(s.labelWidth, 40);
    EXPECT_FALSE(s.autoCommodity);
    EXPECT_EQ(s.lineFonts[2], 5);
    EXPECT_TRUE(s.groupToDvc);
    EXPECT_EQ(channels::ingredientSource(s), channels::IngredientSource::IngredientTable);
    EXPECT_EQ(s.mode, localisation::LanguageMode::Georgian);
}

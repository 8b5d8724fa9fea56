// The HI-700 data packets built without a network: the rows filled from one PLU,
// label file names and barcode types, the template documents (template rows taken
// out, copies appended, broken templates refused), texts XML cannot carry, the
// ingredient rows built as text and the fixed clear commands. Documents are read
// back with the simulator's parser, as the device would read them.
#include "catalogue/settings.h"
#include "channels/hi700/hi700_documents.h"
#include "channels/hi700/hi700_templates.h"
#include "devsim/hi700_simulator.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

using namespace zendra::channels::hi700;
using zendra::devsim::Hi700Row;
using zendra::devsim::Hi700Simulator;

// Loads the shipped template for each name in Batch::kFiles, in that order, so index i matches the
// batch's i-th document.
std::array<QByteArray, 5> shippedBatchTemplates() {
    std::array<QByteArray, 5> templates;
    for (std::size_t i = 0; i < templates.size(); ++i)
        templates[i] = shippedTemplate(QLatin1String(Batch::kFiles[i]));
    return templates;
}

// Builds a batch from the shipped templates; if they are refused, the error text appears in the
// test output.
Batch shippedBatch(const Options& options = {}) {
    QString error;
    auto batch = Batch::fromTemplates(shippedBatchTemplates(), options, &error);
    EXPECT_TRUE(batch) << error.toStdString();
    return std::move(*batch);
}

// The rows of a serialised document; fails the test when it is not well-formed.
std::vector<Hi700Row> rowsOf(const QByteArray& document) {
    // The parser gives table and row pairs; only the rows are kept, in document order.
    std::vector<std::pair<QString, Hi700Row>> rows;
    QString error;
    const auto parsed = Hi700Simulator::parse(document, &rows, nullptr, &error);
    EXPECT_TRUE(parsed.wellFormed) << error.toStdString() << "\n" << document.toStdString();
    std::vector<Hi700Row> result;
    for (auto& [table, row] : rows)
        result.push_back(row);
    return result;
}

// Returns the first attribute with that name, or "<absent>". A missing attribute can then be
// compared as text and told apart from an empty value.
QString value(const Attributes& attributes, const char* name) {
    for (const auto& [key, v] : attributes)
        if (key == QLatin1String(name))
            return v;
    return QStringLiteral("<absent>");
}

// The base PLU for most cases: two of four commodity names set, goods type 0 and a 13-digit EAN.
// Tests copy it and change single fields.
PluData plu42() {
    PluData plu;
    plu.number = 42;
    plu.commodity = {QStringLiteral("Apples"), QStringLiteral("Golden"), {}, {}};
    plu.unitPrice = 12.5;
    plu.sellDate = 7;
    plu.goodsType = 0;
    plu.eanData = QStringLiteral("2100042000004");
    return plu;
}

// Documents 0 to 2 are the three PLU levels, 3 the totals and 4 the barcode. Level 0 keeps the
// number 42 with PLU_Type 0; levels 1 and 2 use 1000042 and 2000042 with type 1, each with its own
// label file.
TEST(Hi700Documents, Plu42GivesItsThreePluRowsBarcodeAndTotals) {
    Batch batch = shippedBatch();
    batch.add(plu42());
    const auto documents = batch.documents();
    ASSERT_EQ(documents.size(), 5u);

    const char* numbers[] = {"42", "1000042", "2000042"};
    const char* types[] = {"0", "1", "1"};
    const char* labels[] = {"podlogka.fmt", "korobka.fmt", "pallete.fmt"};
    // Each level document must come back with only the filled row: the template row is gone. Text
    // and record numbers are checked as fixed values.
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(documents[std::size_t(level)].fileName,
                  QLatin1String(Batch::kFiles[std::size_t(level)]));
        const auto rows = rowsOf(documents[std::size_t(level)].bytes);
        ASSERT_EQ(rows.size(), 1u) << "the template row is taken out";
        const Hi700Row& row = rows[0];
        EXPECT_EQ(row["PLUnumber"], numbers[level]);
        EXPECT_EQ(row["Textnumber6"], "4200");
        EXPECT_EQ(row["Ingredientnumber1"], "42");
        EXPECT_EQ(row["Barcode2recordnumber"], "42");
        EXPECT_EQ(row["Barcode1recordnumber"], "1000001");
        for (const char* text : {"Textnumber1", "Textnumber5", "Textnumber7", "Textnumber8"})
            EXPECT_EQ(row[text], "1000001") << text;
        EXPECT_EQ(row["Commodityname1"], "Apples");
        EXPECT_EQ(row["Commodityname2"], "Golden");
        EXPECT_EQ(row["Commodityname3"], "");
        EXPECT_EQ(row["Unitprice"], "12.5");
        EXPECT_EQ(row["Bestbeforedate"], "7");
        EXPECT_EQ(row["PLU_Type"], types[level]);
        EXPECT_EQ(row["Labelformatname"], labels[level]);
        EXPECT_EQ(row["Minweightlimit"], "0");
        EXPECT_EQ(row["Maxweightlimit"], "0");
        // Attributes the system does not set keep the template's value.
        EXPECT_EQ(row["Tare"], "0");
        EXPECT_EQ(row["Department"], "1");
    }

    // The totals document gets one copy per template row. Copy 1 points PLUNumber 42 at PLU
    // 1000042 and copy 2 at 2000042, the level 1 and 2 numbers checked above.
    const auto totals = rowsOf(documents[3].bytes);
    ASSERT_EQ(totals.size(), 2u) << "one copy of each template row";
    EXPECT_EQ(totals[0]["PLUNumber"], "42");
    EXPECT_EQ(totals[0]["PLU"], "1000042");
    EXPECT_EQ(totals[1]["PLUNumber"], "42");
    EXPECT_EQ(totals[1]["PLU"], "2000042");
    EXPECT_EQ(totals[0]["Level"], "1") << "k-th template row gets the k-th copy";

    // The 13-digit EAN splits into a two-character country code and the remaining eleven
    // characters.
    const auto barcodes = rowsOf(documents[4].bytes);
    ASSERT_EQ(barcodes.size(), 1u);
    EXPECT_EQ(barcodes[0]["BarcodeRecordNumber"], "42");
    EXPECT_EQ(barcodes[0]["CountryCode"], "21");
    EXPECT_EQ(barcodes[0]["ArticleCode"], "00042000004");
}

// Traced from the cases: once the trimmed text is longer than four characters, its first two
// become CountryCode and the rest ArticleCode. '12345' gives 12 and 345, and ' 2100042 ' gives 21
// and 00042. Four or fewer characters give neither attribute.
TEST(Hi700Documents, BarcodeSplitsOnlyBarcodesLongerThanFourCharacters) {
    struct Case {
        const char* ean;
        const char* country; // nullptr: no attribute
        const char* article;
    } cases[] = {
        {"2100042000004", "21", "00042000004"},
        {"12345", "12", "345"},
        {"1234", nullptr, nullptr},
        {"", nullptr, nullptr},
        {" 2100042 ", "21", "00042"},
    };
    for (const Case& c : cases) {
        PluData plu = plu42();
        plu.eanData = QLatin1String(c.ean);
        const Attributes a = barcodeRowAttributes(plu, {});
        EXPECT_EQ(value(a, "CountryCode"), c.country ? c.country : "<absent>") << c.ean;
        EXPECT_EQ(value(a, "ArticleCode"), c.article ? c.article : "<absent>") << c.ean;
    }
}

// Traced from the cases: a PLU format other than 0 or 1 is used as it is, so {1, 2} gives 2 and
// {0, 19} gives 19. Otherwise goods types 0 and 2 take ean13Weight (9), and 1 and 3 take
// ean13Piece (5).
TEST(Hi700Documents, BarcodeTypeFromThePluOrTheGoodsTypeSetting) {
    Options options;
    options.ean13Piece = 5;
    options.ean13Weight = 9;
    struct Case {
        int goodsType;
        int pluFormat;
        int expected;
    } cases[] = {{0, 0, 9}, {2, 1, 9}, {1, 0, 5}, {3, 1, 5}, {1, 2, 2}, {0, 19, 19}};
    for (const Case& c : cases) {
        PluData plu = plu42();
        plu.goodsType = c.goodsType;
        plu.barcodeFormat = c.pluFormat;
        EXPECT_EQ(barcodeType(plu, options), c.expected) << c.goodsType << "/" << c.pluFormat;
        EXPECT_EQ(value(barcodeRowAttributes(plu, options), "BarType"),
                  QString::number(c.expected));
    }
}

// Without labelFormatFromPlu, goods types 1 and 3 take the piece names and 0 and 2 the weight
// names. With it, l1Format 20 plus extra data gives the f4 names, while 17, 3, or a PLU without
// extra data give f1, whatever the goods type.
TEST(Hi700Documents, LabelFilesByGoodsTypeOrFromThePlusFormat) {
    Options names;
    names.piecePlu = QStringLiteral("pp");
    names.pieceTotal1 = QStringLiteral("p1");
    names.pieceTotal2 = QStringLiteral("p2");
    names.weightPlu = QStringLiteral("wp");
    names.weightTotal1 = QStringLiteral("w1");
    names.weightTotal2 = QStringLiteral("w2");
    Options fromPlu = names;
    fromPlu.labelFormatFromPlu = true;
    struct Case {
        const Options* options;
        int goodsType;
        bool hasExtra;
        int l1Format;
        const char* goods;
        const char* total1;
        const char* total2;
    } cases[] = {
        {&names, 1, true, 20, "pp", "p1", "p2"},
        {&names, 3, false, 0, "pp", "p1", "p2"},
        {&names, 0, true, 20, "wp", "w1", "w2"},
        {&names, 2, true, 20, "wp", "w1", "w2"},
        {&fromPlu, 1, true, 20, "f4.fmt", "f4tot_kor.fmt", "f4tot_pal.fmt"},
        {&fromPlu, 0, true, 17, "f1.fmt", "f1tot_kor.fmt", "f1tot_pal.fmt"},
        {&fromPlu, 0, true, 3, "f1.fmt", "f1tot_kor.fmt", "f1tot_pal.fmt"},
        {&fromPlu, 0, false, 30, "f1.fmt", "f1tot_kor.fmt", "f1tot_pal.fmt"},
    };
    for (const Case& c : cases) {
        PluData plu = plu42();
        plu.goodsType = c.goodsType;
        plu.hasExtra = c.hasExtra;
        plu.l1Format = c.l1Format;
        const LabelFiles files = labelFiles(plu, *c.options);
        EXPECT_EQ(files.goods, c.goods);
        EXPECT_EQ(files.total1, c.total1);
        EXPECT_EQ(files.total2, c.total2);
        // The level 2 PLU row carries the second total label as its Labelformatname.
        EXPECT_EQ(value(pluRowAttributes(plu, 2, *c.options), "Labelformatname"), c.total2);
    }
}

// Empty or blank settings fall back to the default file names, and a name that is set is used as
// it is.
TEST(Hi700Documents, EmptyLabelSettingsReadAsTheDefaultNames) {
    zendra::catalogue::MarkiratorSettings settings;
    settings.PiecePluLable.clear();
    settings.WeightTota21Lable = QStringLiteral("  ");
    settings.WeightPluLable = QStringLiteral("own.fmt");
    const Options options = Options::from(settings);
    EXPECT_EQ(options.piecePlu, "podlogka_p.fmt");
    EXPECT_EQ(options.weightTotal2, "pallete.fmt");
    EXPECT_EQ(options.weightPlu, "own.fmt");
}

// Kilograms become whole grams: 0.2505 kg gives 251 and 12 kg gives 12000. Tare is copied as text
// with its leading zero, and a whole price loses its decimals. Without extra data no Tare
// attribute is written.
TEST(Hi700Documents, PluRowWeightsTareAndPrice) {
    PluData plu = plu42();
    plu.hasExtra = true;
    plu.minWeightKg = 0.2505;
    plu.maxWeightKg = 12.0;
    plu.tareWeight = QStringLiteral("015");
    plu.unitPrice = 100.0;
    const Attributes a = pluRowAttributes(plu, 0, {});
    EXPECT_EQ(value(a, "Minweightlimit"), "251");
    EXPECT_EQ(value(a, "Maxweightlimit"), "12000");
    EXPECT_EQ(value(a, "Tare"), "015");
    EXPECT_EQ(value(a, "Unitprice"), "100");
    EXPECT_EQ(value(pluRowAttributes(plu42(), 0, {}), "Tare"), "<absent>");
}

// Without extra data, the first total row gets only defaults. With it, the set values are used and
// Reset_On_Count and Stop_Infeed become TRUE; the second row takes resetValue2 and has no
// Restart_Time.
TEST(Hi700Documents, TotalRowsTakeTheHi700ValuesOrTheirDefaults) {
    const PluData none = plu42(); // no TPLU2 row
    Attributes first = totalRowAttributes(none, 1);
    EXPECT_EQ(value(first, "Reset_Value"), "0");
    EXPECT_EQ(value(first, "Restart_Time"), "0");
    EXPECT_EQ(value(first, "Reset_On_Count"), "FALSE");
    EXPECT_EQ(value(first, "Label_Copies"), "1");
    EXPECT_EQ(value(first, "Stop_Infeed"), "FALSE");
    EXPECT_EQ(value(totalRowAttributes(none, 2), "Reset_Value"), "0");

    PluData set = plu42();
    set.hasExtra = true;
    set.resetOnCount = true;
    set.resetValue = 2.5;
    set.restartTime = 30;
    set.labelCopies = 3;
    set.resetValue2 = 12;
    first = totalRowAttributes(set, 1);
    EXPECT_EQ(value(first, "Reset_Value"), "2.5");
    EXPECT_EQ(value(first, "Restart_Time"), "30");
    EXPECT_EQ(value(first, "Reset_On_Count"), "TRUE");
    EXPECT_EQ(value(first, "Label_Copies"), "3");
    EXPECT_EQ(value(first, "Stop_Infeed"), "TRUE");
    const Attributes second = totalRowAttributes(set, 2);
    EXPECT_EQ(value(second, "Reset_Value"), "12");
    EXPECT_EQ(value(second, "Restart_Time"), "<absent>");

    // Rows 3 and 4 count into boxes and pallets like 1 and 2, with no further values.
    const Attributes third = totalRowAttributes(set, 3);
    // Rows 3 and 4 carry exactly two attributes each; their PLU repeats the level 1 and 2 numbers.
    const Attributes fourth = totalRowAttributes(set, 4);
    EXPECT_EQ(value(third, "PLU"), "1000042");
    EXPECT_EQ(value(fourth, "PLU"), "2000042");
    EXPECT_EQ(third.size(), 2u);
    EXPECT_EQ(fourth.size(), 2u);
}

// Wraps row markup in the Write, DATAPACKET and ROWDATA frame the template parser requires.
QByteArray document(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Write><DATAPACKET><ROWDATA>" + rows +
           "</ROWDATA></DATAPACKET></Write>";
}

// With Rows::UpToFour an empty ROWDATA is accepted and gives zero templates; with FirstRow it is
// refused, as the next test shows. Template row k gets one copy filled with total row k + 1.
TEST(Hi700Documents, TotalsTakesUpToFourTemplateRowsOrNone) {
    struct Case {
        QByteArray rows;
        int templates;
    } cases[] = {
        {"", 0},
        {"<ROW a=\"1\"/>", 1},
        {"<ROW/><ROW/><ROW/><ROW/>", 4},
    };
    for (const Case& c : cases) {
        QString error;
        auto totals = TemplateDocument::parse(document(c.rows), QStringLiteral("hi700/Totals.xml"),
                                              TemplateDocument::Rows::UpToFour, &error);
        ASSERT_TRUE(totals) << error.toStdString();
        EXPECT_EQ(totals->templateCount(), c.templates) << c.rows.toStdString();
        for (int k = 0; k < totals->templateCount(); ++k)
            totals->appendRow(k, totalRowAttributes(plu42(), k + 1));
        EXPECT_EQ(rowsOf(totals->serialise()).size(), std::size_t(c.templates));
    }
}

// Each case must be refused with a message that starts as listed. A missing template ROW gives the
// first message and any other problem the second; some cases also add the reason after the
// template name.
TEST(Hi700Documents, BrokenTemplatesAreRefusedWithTheirMessage) {
    const QString name = QStringLiteral("hi700/PLU1.xml");
    // The array's size, minus its terminator, keeps the embedded NUL in the bytes; building the
    // array from a plain pointer would stop the text at that NUL.
    static constexpr char kNulInInstruction[] =
        "<?h\0nc?><Write><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>";
    struct Case {
        QByteArray bytes;
        const char* messageStart;
    } cases[] = {
        {document(""), "Не найден шаблонный элемент ROW для шаблона hi700/PLU1.xml"},
        {document("<OTHER/><ROW/>"), "Не найден шаблонный элемент ROW для шаблона hi700/PLU1.xml"},
        {document("<ROW>"), "Ошибка шаблона загрузки шаблона"},
        {"", "Ошибка шаблона загрузки шаблона"},
        {"<Write><ROWDATA><ROW/></ROWDATA></Write>", "Ошибка шаблона загрузки шаблона"},
        {"<Read><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Read>",
         "Ошибка шаблона загрузки шаблона"},
        // Names the device cannot read: undeclared prefixes, a prefixed attribute twice.
        {document("<ROW x:PLUnumber=\"1\"/>"), "Ошибка шаблона загрузки шаблона"},
        {document("<x:ROW/><ROW/>"), "Ошибка шаблона загрузки шаблона"},
        {"<Write xmlns:a=\"u\" xmlns:b=\"u\"><DATAPACKET><ROWDATA><ROW a:c=\"1\" b:c=\"2\"/>"
         "</ROWDATA></DATAPACKET></Write>",
         "Ошибка шаблона загрузки шаблона"},
        // Bytes its declared encoding cannot read (a comment in another code page).
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><!-- \x81\xff --><Write><DATAPACKET>"
         "<ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>",
         "Ошибка шаблона загрузки шаблона hi700/PLU1.xml: bytes that are not US-ASCII text"},
        // A NUL, which XML does not allow, inside an instruction.
        {QByteArray(kNulInInstruction, sizeof kNulInInstruction - 1),
         "Ошибка шаблона загрузки шаблона hi700/PLU1.xml: characters XML does not allow"},
        // An instruction target that is no XML name, read only while nothing follows it.
        {"<?d@ows?><Write><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>",
         "Ошибка шаблона загрузки шаблона hi700/PLU1.xml: not XML once written"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(
            TemplateDocument::parse(c.bytes, name, TemplateDocument::Rows::FirstRow, &error))
            << c.bytes.toStdString();
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.messageStart))) << error.toStdString();
    }
    // A declared prefix is the template's own business.
    QString declaredError;
    // The declared prefix on the template row is accepted, and the filled copy carries the
    // PLUnumber set for it.
    auto declared = TemplateDocument::parse(
        "<Write xmlns:x=\"urn:x\"><DATAPACKET><ROWDATA><ROW x:Mark=\"1\"/></ROWDATA>"
        "</DATAPACKET></Write>",
        name, TemplateDocument::Rows::FirstRow, &declaredError);
    ASSERT_TRUE(declared) << declaredError.toStdString();
    declared->appendRow(0, {{QStringLiteral("PLUnumber"), QStringLiteral("5")}});
    const auto rows = rowsOf(declared->serialise());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value("PLUnumber"), "5");
    // A broken template in a set stops the whole batch.
    auto templates = shippedBatchTemplates();
    templates[4] = document("");
    QString error;
    EXPECT_FALSE(Batch::fromTemplates(templates, {}, &error));
    EXPECT_EQ(error, "Не найден шаблонный элемент ROW для шаблона hi700/Ean13.xml");
}

// One bell, the noncharacter 0xFFFE and the lone surrogate 0xD800 are dropped, three per PLU row
// across three rows. Tab and newline stay, markup characters are escaped and read back unchanged,
// and the Georgian text and emoji are kept.
TEST(Hi700Documents, TextsWithQuotesSemicolonsAndControlCharactersStayWellFormed) {
    PluData plu = plu42();
    plu.commodity[0] = QStringLiteral("Tom & \"Jerry\"; <best>");
    plu.commodity[1] = QStringLiteral("bell\x07"
                                      "tab\tline\nend");
    plu.commodity[2] = QString(QChar(0xFFFE)) + QStringLiteral("ok") + QChar(0xD800);
    plu.commodity[3] = QString::fromUtf8("Грузинский ქართული 😀");
    Batch batch = shippedBatch();
    batch.add(plu);
    EXPECT_EQ(batch.droppedCharacters(), 3 * 3) << "three dropped per PLU row, three rows";
    const auto rows = rowsOf(batch.documents()[0].bytes);
    ASSERT_EQ(rows.size(), 1u);
    Hi700Row row = rows[0];
    EXPECT_EQ(row["Commodityname1"], "Tom & \"Jerry\"; <best>");
    EXPECT_EQ(row["Commodityname2"], "belltab\tline\nend");
    EXPECT_EQ(row["Commodityname3"], "ok");
    EXPECT_EQ(row["Commodityname4"], QString::fromUtf8("Грузинский ქართული 😀"));
    // reset also sets the dropped-character count back to zero.
    batch.reset();
    EXPECT_EQ(batch.droppedCharacters(), 0);
}

// The filled copy of the first ROW goes after the untouched second ROW and keeps its attribute
// order, entity and child element. The new attribute is added at the end with its quotes escaped,
// and the ROW inside METADATA stays as it is.
TEST(Hi700Documents, CopiesKeepTheTemplateRowsOrderContentAndSurroundings) {
    QString error;
    auto plu = TemplateDocument::parse(
        "<?xml version=\"1.0\"?><Write table=\"PLU\"><DATAPACKET><METADATA><ROW skip=\"1\"/>"
        "</METADATA><ROWDATA><ROW Z=\"z\" PLUnumber=\"0\" A=\"a &amp; b\"><Note>n</Note></ROW>"
        "<ROW kept=\"yes\"/></ROWDATA></DATAPACKET></Write>",
        QStringLiteral("hi700/PLU0.xml"), TemplateDocument::Rows::FirstRow, &error);
    ASSERT_TRUE(plu) << error.toStdString();
    plu->appendRow(0, {{QStringLiteral("PLUnumber"), QStringLiteral("7")},
                       {QStringLiteral("New"), QStringLiteral("\"q\"")}});
    const QByteArray bytes = plu->serialise();
    EXPECT_TRUE(bytes.contains("<ROWDATA><ROW kept=\"yes\"/><ROW Z=\"z\" PLUnumber=\"7\" "
                               "A=\"a &amp; b\" New=\"&quot;q&quot;\"><Note>n</Note></ROW>"
                               "</ROWDATA>"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<METADATA><ROW skip=\"1\"/></METADATA>"));
    EXPECT_TRUE(bytes.contains("<Write table=\"PLU\">"));
}

// Three adds give three PLU rows. reset leaves every document empty, and the next add still gives
// two total rows.
TEST(Hi700Documents, ResetTakesTheFilledRowsOut) {
    Batch batch = shippedBatch();
    for (int i = 1; i <= 3; ++i) {
        PluData plu = plu42();
        plu.number = i;
        batch.add(plu);
    }
    EXPECT_EQ(batch.count(), 3);
    EXPECT_EQ(rowsOf(batch.documents()[0].bytes).size(), 3u);
    batch.reset();
    EXPECT_EQ(batch.count(), 0);
    for (const auto& document : batch.documents())
        EXPECT_TRUE(rowsOf(document.bytes).empty()) << document.fileName.toStdString();
    batch.add(plu42());
    const auto rows = rowsOf(batch.documents()[3].bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["PLUNumber"], "42");
}

TEST(Hi700Documents, IngredientRowsAreBuiltAsEscapedText) {
    std::array<QString, 15> lines;
    lines[0] = QStringLiteral("salt; \"sea\"");
    lines[1] = QStringLiteral("a & b < c");
    lines[5] = QStringLiteral("second\x01");
    lines[14] = QStringLiteral("last");
    int dropped = 0;
    const QString row = ingredientRow(42, lines, &dropped);
    EXPECT_EQ(dropped, 1);
    const QString br = QStringLiteral("&#013;&#010;");
    EXPECT_EQ(row, QStringLiteral("<ROW Number=\"42\"  Name1=\"salt, 'sea'") + br +
                       QStringLiteral("a &amp; b &lt; c") + br + br + br +
                       QStringLiteral("\" Name2=\"second") + br + br + br + br +
                       QStringLiteral("\" Name3=\"") + br + br + br + br +
                       QStringLiteral("last\" Name4=\"\" Name5=\"\"/>"));

    // Rows go in as ready-made text after the shipped template's opening. finish closes ROWDATA,
    // DATAPACKET and Write, and reset empties the rows. The second row also shows a null
    // dropped-count pointer being passed.
    IngredientDocument document(shippedTemplate(QStringLiteral("Ingredients.xml")));
    document.append(row);
    document.append(ingredientRow(43, {}, nullptr));
    EXPECT_EQ(document.rowCount(), 2);
    const QByteArray bytes = document.finish();
    EXPECT_TRUE(bytes.endsWith("</ROWDATA></DATAPACKET></Write>"));
    const auto rows = rowsOf(bytes);
    ASSERT_EQ(rows.size(), 2u);
    Hi700Row first = rows[0];
    EXPECT_EQ(first["Number"], "42");
    EXPECT_EQ(first["Name1"], "salt, 'sea'\r\na & b < c\r\n\r\n\r\n");
    EXPECT_EQ(first["Name4"], "");
    document.reset();
    EXPECT_EQ(document.rowCount(), 0);
    EXPECT_TRUE(rowsOf(document.finish()).empty());
}

// Rows written into a windows-1251 template come out as windows-1251 bytes, not UTF-8, in both
// kinds of document, and the declaration stays as the template has it.
TEST(Hi700Documents, DocumentsAreEncodedAsTheirDeclarationSays) {
    const QString word = QString::fromUtf8("Сыр");
    const QByteArray cp1251 = QByteArray("\xD1\xFB\xF0");
    IngredientDocument ingredients(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Write><DATAPACKET><ROWDATA>");
    std::array<QString, 15> lines;
    lines[0] = word;
    ingredients.append(ingredientRow(1, lines));
    EXPECT_TRUE(ingredients.finish().contains(cp1251));

    QString error;
    auto plu = TemplateDocument::parse(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
        "<Write><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>",
        QStringLiteral("hi700/PLU0.xml"), TemplateDocument::Rows::FirstRow, &error);
    ASSERT_TRUE(plu) << error.toStdString();
    plu->appendRow(0, {{QStringLiteral("Commodityname1"), word}});
    const QByteArray bytes = plu->serialise();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Write>"))
        << "the declaration as the template has it: " << bytes.left(80).toStdString();
    EXPECT_TRUE(bytes.contains(cp1251)) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains(word.toUtf8()));
}

// A Georgian or emoji name in a code-page template: the encoder alone would put
// its substitute byte 0x1A there, which no XML reader takes.
TEST(Hi700Documents, CharactersTheEncodingLacksGoAsCharacterReferences) {
    // Characters that windows-1251 has are written as its bytes. The rest become hexadecimal
    // character references, such as &#x10E7; and &#x1F600;, so the parser reads the whole name
    // back.
    const QString name = QString::fromUtf8("Сыр ყველი & 😀");
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    QString error;
    auto plu = TemplateDocument::parse(
        declaration + "<Write><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>",
        QStringLiteral("hi700/PLU0.xml"), TemplateDocument::Rows::FirstRow, &error);
    ASSERT_TRUE(plu) << error.toStdString();
    plu->appendRow(0, {{QStringLiteral("Commodityname1"), name}});
    const QByteArray bytes = plu->serialise();
    EXPECT_FALSE(bytes.contains('\x1A')) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\xD1\xFB\xF0 &#x10E7;")) << bytes.toStdString();
    const auto rows = rowsOf(bytes);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("Commodityname1")), name);

    IngredientDocument ingredients(declaration + "<Write><DATAPACKET><ROWDATA>");
    std::array<QString, 15> lines;
    lines[0] = name;
    ingredients.append(ingredientRow(1, lines));
    const QByteArray document = ingredients.finish();
    EXPECT_FALSE(document.contains('\x1A')) << document.toStdString();
    EXPECT_TRUE(document.contains("&#x1F600;")) << document.toStdString();
    EXPECT_EQ(rowsOf(document).size(), 1u);
}

// Only the XML declaration names the encoding: an instruction that merely
// begins with "xml" and says "UTF-7" must not have the rows written in it.
TEST(Hi700Documents, AnInstructionNamedLikeTheDeclarationNamesNoEncoding) {
    // A processing instruction whose target only begins with "xml" declares nothing. The rows are
    // not written in UTF-7, and the name with its markup characters reads back intact.
    QString error;
    auto plu = TemplateDocument::parse(
        "<?xmlwind version=\"1.0\" encoding=\"UTF-7\"?><!-- 1+1 --><!-- a+-->"
        "<Write><DATAPACKET><ROWDATA><ROW/></ROWDATA></DATAPACKET></Write>",
        QStringLiteral("hi700/PLU0.xml"), TemplateDocument::Rows::FirstRow, &error);
    ASSERT_TRUE(plu) << error.toStdString();
    const QString name = QString::fromUtf8("Сыр & \"Jerry\" <x>");
    plu->appendRow(0, {{QStringLiteral("Commodityname1"), name}});
    const auto rows = rowsOf(plu->serialise());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value(QStringLiteral("Commodityname1")), name);
}

// Both commands are constant texts, compared byte for byte.
TEST(Hi700Documents, ClearCommandsAreFixedDocuments) {
    EXPECT_EQ(deselectCommand(), "<?xml version=\"1.0\" standalone=\"yes\"?><DeSelectOnly/>");
    EXPECT_EQ(deleteNewPluCommand(),
              "<?xml version=\"1.0\" standalone=\"yes\"?><Delete set=\"newplu\" key=\"*\"/>");
}

} // namespace

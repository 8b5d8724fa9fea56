// The exchange-file parsers as pure functions of bytes: each format's layout,
// the three encodings, the line kinds and the lines that fail or are skipped.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"
#include "platform/codepages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace zendra::catalogue::import;
using zendra::platform::Fixed4;

namespace {

// Writes `text` over the characters from the 0-based position on.
void put(QString& line, int position, const char* text) {
    // Replaces exactly strlen(text) characters, so the line keeps its length; the positions given
    // below are 0-based while their notes count columns from 1.
    line.replace(position, qstrlen(text), QString::fromLatin1(text));
}

// Ingredients in the PLU stay off unless a test sets them, and the encoding defaults to Windows,
// the cp1251 bytes the tests write.
ParseOptions optionsFor(ImportFormat format, SymbolCode encoding = SymbolCode::Windows) {
    ParseOptions options;
    options.format = format;
    options.encoding = encoding;
    options.ingredientsInPlu = false;
    return options;
}

// A fresh parser is made for every call, so each test's bytes are read on their own.
FileParse parse(const ParseOptions& options, const QByteArray& bytes) {
    return makeFormatParser(options)->parse(bytes);
}

// A format-0 product record of exactly 132 characters.
QString simpleProduct(const QString& article, const QString& name, const QString& price = "12.50") {
    // Widths after the kind letter: barcode 12, article 15, department 4, group 4, goods type 1,
    // price base 1, price 8, date 3, tare 4 and name 80, which add up to 132.
    return QStringLiteral("A") + QStringLiteral("230001000000") + article.leftJustified(15) +
           QStringLiteral("   2") + QStringLiteral("   7") + QStringLiteral("0") +
           QStringLiteral("1") + price.rightJustified(8) + QStringLiteral("  5") +
           QStringLiteral("   3") + name.leftJustified(80);
}

// Expected amounts go through the same Fixed4 parser, so "12.5" and "12.50" compare equal.
Fixed4 money(const char* text) {
    return *Fixed4::parse(QString::fromLatin1(text));
}

} // namespace

TEST(SimpleFormat, ReadsFixedWidthProductAndNeedsAFull132CharacterRecord) {
    const QString full = simpleProduct("42", "Сыр");
    // The kind letter is the one character beyond the 132 of the record.
    ASSERT_EQ(full.size() - 1, 132);
    const FileParse ok =
        parse(optionsFor(ImportFormat::Simple), zendra::platform::toWindows1251(full + "\r\n"));
    ASSERT_EQ(ok.lines.products.size(), 1u);
    const ProductRecord& p = ok.lines.products[0];
    EXPECT_EQ(p.barcode, "230001000000");
    EXPECT_EQ(p.article, "42");
    EXPECT_EQ(p.department, 2);
    EXPECT_EQ(p.group, 7);
    EXPECT_EQ(p.goodsType, 0);
    EXPECT_EQ(p.priceBase, 1);
    EXPECT_EQ(p.price, money("12.5"));
    EXPECT_EQ(p.dateValue, 5);
    EXPECT_EQ(p.tareNumber, 3);
    EXPECT_EQ(p.name, "Сыр");
    EXPECT_FALSE(p.hasIngredients);

    // Dropping the last character leaves the name field at 79, so the line is skipped rather than
    // failing the read.
    const FileParse shortLine =
        parse(optionsFor(ImportFormat::Simple), zendra::platform::toWindows1251(full.chopped(1)));
    EXPECT_TRUE(shortLine.lines.products.empty());
    ASSERT_EQ(shortLine.skipped.size(), 1u);
    EXPECT_FALSE(shortLine.failure);
}

TEST(SimpleFormat, IngredientLinesFollowTheNameWhenTheyTravelInThePlu) {
    ParseOptions options = optionsFor(ImportFormat::Simple);
    options.ingredientsInPlu = true;
    // After the 80-character name the ingredients follow: the first takes 100 characters here,
    // "salt", though shorter than that, still counts as the second, and a third is empty.
    const QString line = simpleProduct("1", "N") + QString(100, 'x') + "salt";
    const FileParse result = parse(options, line.toLatin1());
    ASSERT_EQ(result.lines.products.size(), 1u);
    const ProductRecord& p = result.lines.products[0];
    EXPECT_TRUE(p.hasIngredients);
    EXPECT_EQ(p.ingredient(0), QString(100, 'x'));
    EXPECT_EQ(p.ingredient(1), "salt");
    EXPECT_TRUE(p.ingredient(2).isEmpty());
}

TEST(SimpleFormat, ReferenceLinesNeedTheirExactLength) {
    // Layouts by exact length: B is code 4, department 4, name 30; T is code 4, name 30; R is
    // number 4, weight 4, name 16. Only "B   6   2Short" falls short and is skipped.
    const QByteArray bytes = "B   5   2" + QByteArray("Dairy").leftJustified(30) + "\n" +
                             "B   6   2Short\n" + "T  12" + QByteArray("Bakery").leftJustified(30) +
                             "\n" + "R0012 250" + QByteArray("Box").leftJustified(16) + "\n";
    const FileParse result = parse(optionsFor(ImportFormat::Simple), bytes);
    ASSERT_EQ(result.lines.groups.size(), 1u);
    EXPECT_EQ(result.lines.groups[0].code, 5);
    EXPECT_EQ(result.lines.groups[0].department, 2);
    EXPECT_EQ(result.lines.groups[0].name, "Dairy");
    ASSERT_EQ(result.lines.departments.size(), 1u);
    EXPECT_EQ(result.lines.departments[0].code, 12);
    ASSERT_EQ(result.lines.tares.size(), 1u);
    // The tare number "0012" and weight " 250" come back as "12" and "250".
    EXPECT_EQ(result.lines.tares[0].number, "12");
    EXPECT_EQ(result.lines.tares[0].weight, "250");
    EXPECT_EQ(result.skipped.size(), 1u);
}

TEST(LineKinds, DecideWhatALineIsAndWhichOnesFailTheRead) {
    struct Case {
        const char* line;
        bool fails;
        int products;
    };
    // Two leading digits "22" read as a product just like "A"; "33" and "1x" lines are passed
    // over; "2x", "3x", an unknown letter and binary bytes fail the whole read.
    const Case cases[] = {
        {"A,1,5,1,1,0,0,1.5,0,0,Milk", false, 1},
        {"22,1,5,1,1,0,0,1.5,0,0,Milk", false, 1},
        {"33anything", false, 0},
        {"1x ignored", false, 0},
        {"2x", true, 0},
        {"3x", true, 0},
        {"Q unknown", true, 0},
        {"\x01\x02\xff binary", true, 0},
    };
    for (const Case& c : cases) {
        const FileParse result = parse(optionsFor(ImportFormat::Csv), QByteArray(c.line) + "\n");
        EXPECT_EQ(result.failure.has_value(), c.fails) << c.line;
        EXPECT_EQ(int(result.lines.products.size()), c.products) << c.line;
    }
}

// Ctrl-Z (0x1a) marks the end of data, so the unknown line after it does not fail the read, and
// the blank line before it is no error.
TEST(LineKinds, CtrlZEndsTheDataAndBlankLinesArePassedOver) {
    const FileParse result =
        parse(optionsFor(ImportFormat::Csv),
              "A,1,5,1,1,0,0,1,0,0,One\r\n\r\n\x1a\r\nQ garbage after end\r\n");
    EXPECT_TRUE(result.endOfData);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(result.lines.products.size(), 1u);
}

// A long file is read in two halves at once; what it yields must not depend on
// where the halves meet: lines in order, the first failure or end of data wins.
TEST(LineKinds, ALongFileReadsAsOneWhereverItsSpecialLinesFall) {
    // 12001 lines of CSV, long enough to be read in two halves.
    constexpr int kLines = 12001;
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> special; // line number, its text
        int products;
        int failureLine; // 0: none
        bool endOfData;
        std::vector<int> skipped;
    };
    const Case cases[] = {
        {"plain", {}, kLines, 0, false, {}},
        {"a skipped line in each half",
         {{10, "A,1,5,x,1,0,0,1,0,0,Bad"}, {11000, "A,1"}},
         kLines - 2,
         0,
         false,
         {10, 11000}},
        {"failure in the second half", {{9000, "Q"}}, 8999, 9000, false, {}},
        {"failures in both halves", {{20, "Q"}, {9000, "Q"}}, 19, 20, false, {}},
        {"end of data in the first half", {{100, "\x1a"}, {9000, "Q"}}, 99, 0, true, {}},
        {"end of data in the second half", {{7000, "\x1a"}}, 6999, 0, true, {}},
    };
    for (const Case& c : cases) {
        QByteArray file;
        for (int line = 1; line <= kLines; ++line) {
            const char* special = nullptr;
            for (const auto& [at, text] : c.special) {
                if (at == line)
                    special = text;
            }
            file += special ? QByteArray(special)
                            : QStringLiteral("A,1,%1,1,1,0,0,1,0,0,P%1").arg(line).toLatin1();
            file += "\r\n";
        }
        const FileParse result = parse(optionsFor(ImportFormat::Csv), file);
        ASSERT_EQ(int(result.lines.products.size()), c.products) << c.name;
        // Line numbers must rise strictly, so records of the second half never come before those
        // of the first.
        for (std::size_t i = 1; i < result.lines.products.size(); ++i)
            ASSERT_LT(result.lines.products[i - 1].line, result.lines.products[i].line) << c.name;
        EXPECT_EQ(result.failure ? result.failure->line : 0, c.failureLine) << c.name;
        EXPECT_EQ(result.endOfData, c.endOfData) << c.name;
        std::vector<int> skipped;
        for (const LineIssue& issue : result.skipped)
            skipped.push_back(issue.line);
        EXPECT_EQ(skipped, c.skipped) << c.name;
        // The last product's name must match its own line number, which catches a record paired
        // with another line's number.
        const ProductRecord& last = result.lines.products.back();
        EXPECT_EQ(last.name, QStringLiteral("P%1").arg(last.line)) << c.name;
    }
}

TEST(CsvFormat, OptionalFieldsIngredientsAndPercentTare) {
    struct Case {
        const char* name;
        bool ingredientsInPlu;
        const char* line;
        const char* productName;
        const char* ingredient1;
        const char* ingredient15;
        const char* percentTare;
    };
    // With ingredients off, one numeric field after the name is the percent tare and other text is
    // joined back into the name with its commas. With ingredients on, up to 15 fields are
    // ingredients, a numeric field after the 15th is the tare, and further text joins the 15th
    // ingredient. Without a tare it is 0.
    const Case cases[] = {
        {"tare after name", false, "A,1,5,1,1,0,0,1,0,0,Milk,2.5", "Milk", "", "", "2.5"},
        {"text after name joins it", false, "A,1,5,1,1,0,0,1,0,0,Milk,fresh,cold",
         "Milk,fresh,cold", "", "", "0"},
        {"ingredients", true, "A,1,5,1,1,0,0,1,0,0,Milk,water,salt", "Milk", "water", "", "0"},
        {"tare after 15 ingredients", true,
         "A,1,5,1,1,0,0,1,0,0,Milk,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,3", "Milk", "a", "o", "3"},
        {"text after 15 ingredients", true,
         "A,1,5,1,1,0,0,1,0,0,Milk,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q", "Milk", "a", "o,p,q", "0"},
    };
    for (const Case& c : cases) {
        ParseOptions options = optionsFor(ImportFormat::Csv);
        options.ingredientsInPlu = c.ingredientsInPlu;
        const FileParse result = parse(options, c.line);
        ASSERT_EQ(result.lines.products.size(), 1u) << c.name;
        const ProductRecord& p = result.lines.products[0];
        EXPECT_EQ(p.name, QString::fromUtf8(c.productName)) << c.name;
        EXPECT_EQ(p.ingredient(0), QString::fromUtf8(c.ingredient1)) << c.name;
        EXPECT_EQ(p.ingredient(14), QString::fromUtf8(c.ingredient15)) << c.name;
        EXPECT_EQ(p.percentTare, money(c.percentTare)) << c.name;
    }
}

TEST(CsvFormat, SettingFieldsAndTheListSeparator) {
    ParseOptions options = optionsFor(ImportFormat::Csv);
    options.separator = QLatin1Char(';');
    options.sellTimeField = true;
    options.barcodeFormatField = true;
    options.labelFormatField = true;
    // With ';' as separator the decimal comma in "3,75" stays inside the price; the 15-digit
    // barcode is cut to its first 12, and after the tare come sell time 12, barcode format "9x"
    // read as 9 and label format 21 before the name.
    const FileParse result = parse(options, "A;230001000000999;77;2;3;1;1;3,75;10;4;12;9x;21;Tea");
    ASSERT_EQ(result.lines.products.size(), 1u);
    const ProductRecord& p = result.lines.products[0];
    EXPECT_EQ(p.barcode, "230001000000");
    EXPECT_EQ(p.price, money("3.75"));
    EXPECT_EQ(p.sellTime, 12);
    EXPECT_EQ(p.barcodeFormat, 9);
    EXPECT_EQ(p.labelFormat, 21);
    EXPECT_EQ(p.name, "Tea");
}

TEST(CsvFormat, BrokenProductLinesAreSkippedAndTheRestStands) {
    // Each broken line is skipped on its own; the good line after it is still read, shown by its
    // article 6.
    const char* broken[] = {
        "A,1,5,1,1,0,0,1,0",                        // ends before the tare number
        "A,1,5,x,1,0,0,1,0,0,Name",                 // department is no number
        "A,1,5,1,1,0,0,1.2.3,0,0,Name",             // price with two separators
        "A,1,5,1,1,0,0,,0,0,Name",                  // empty price
        "A,1,5,1,1,0,0,99999999999999999,0,0,Name", // price beyond range
    };
    for (const char* line : broken) {
        const FileParse result =
            parse(optionsFor(ImportFormat::Csv), QByteArray(line) + "\nA,1,6,1,1,0,0,1,0,0,Ok\n");
        EXPECT_EQ(result.skipped.size(), 1u) << line;
        ASSERT_EQ(result.lines.products.size(), 1u) << line;
        EXPECT_EQ(result.lines.products[0].article, "6") << line;
    }
}

TEST(CsvFormat, ReferenceMessageDeletionAndBlockLines) {
    // The group name keeps its comma, "Dairy, milk"; tare number "02" reads as "2"; the message
    // fills two of its lines and leaves the third empty; the block line with "x" is the one
    // skipped.
    const FileParse result = parse(optionsFor(ImportFormat::Csv), "B,5,2,Dairy, milk\n"
                                                                  "T,3,Bakery\n"
                                                                  "R,02,250,Box\n"
                                                                  "M,42,1,3,first,second\n"
                                                                  "D,3,42\n"
                                                                  "S,3,43,1\n"
                                                                  "S,3,44,x\n");
    ASSERT_EQ(result.lines.groups.size(), 1u);
    EXPECT_EQ(result.lines.groups[0].name, "Dairy, milk");
    ASSERT_EQ(result.lines.departments.size(), 1u);
    EXPECT_EQ(result.lines.tares[0].number, "2");
    ASSERT_EQ(result.lines.messages.size(), 1u);
    EXPECT_EQ(result.lines.messages[0].pluNumber, 42);
    EXPECT_EQ(result.lines.messages[0].lines[1], "second");
    EXPECT_TRUE(result.lines.messages[0].lines[2].isEmpty());
    ASSERT_EQ(result.lines.deletions.size(), 1u);
    EXPECT_EQ(result.lines.deletions[0].pluNumber, 42);
    ASSERT_EQ(result.lines.blocks.size(), 1u);
    EXPECT_TRUE(result.lines.blocks[0].block);
    EXPECT_EQ(result.skipped.size(), 1u);
}

TEST(GroupPrefix, ShortArticlesGetTheGroupNumberInFront) {
    // Articles shorter than six digits get the group number in front of the article padded to
    // five: group 3 and "42" give "3" + "00042"; a six-digit article stays as it is, and so does
    // any article with the prefix off.
    EXPECT_EQ(applyGroupPrefix("42", 3, true), "300042");
    EXPECT_EQ(applyGroupPrefix("12345", 3, true), "312345");
    EXPECT_EQ(applyGroupPrefix("123456", 3, true), "123456");
    EXPECT_EQ(applyGroupPrefix("42", 3, false), "42");

    ParseOptions options = optionsFor(ImportFormat::Csv);
    options.groupPrefix = true;
    // The deletion line's PLU number gets the same prefix, so it still names the product it
    // deletes.
    const FileParse result = parse(options, "A,1,42,1,3,0,0,1,0,0,Milk\nD,3,42\n");
    EXPECT_EQ(result.lines.products[0].article, "300042");
    EXPECT_EQ(result.lines.deletions[0].pluNumber, 300042);
}

TEST(Encodings, DosWindowsAndUtf8WithOrWithoutByteOrderMark) {
    // The same Cyrillic name written in cp866, cp1251 and UTF-8, the last with and without a byte
    // order mark.
    const QString line = QStringLiteral("A,1,5,1,1,0,0,1,0,0,Молоко");
    struct Case {
        SymbolCode encoding;
        QByteArray bytes;
    };
    const Case cases[] = {
        {SymbolCode::Dos, zendra::platform::toCp866(line)},
        {SymbolCode::Windows, zendra::platform::toWindows1251(line)},
        {SymbolCode::Utf8, line.toUtf8()},
        {SymbolCode::Utf8, "\xEF\xBB\xBF" + line.toUtf8()},
    };
    for (const Case& c : cases) {
        const FileParse result = parse(optionsFor(ImportFormat::Csv, c.encoding), c.bytes);
        ASSERT_EQ(result.lines.products.size(), 1u) << int(c.encoding);
        EXPECT_EQ(result.lines.products[0].name, "Молоко") << int(c.encoding);
    }
}

TEST(Encodings, DosFilesEndAtCtrlZAndTake0x7FAsAnUnknownLine) {
    // DOS files of every line-kind format end with Ctrl-Z; byte 0x7F is no end mark.
    struct Case {
        ImportFormat format;
        QString product;
    };
    const Case cases[] = {
        {ImportFormat::Simple, simpleProduct("42", "Молоко")},
        {ImportFormat::Csv, "A,1,5,1,1,0,0,1,0,0,Молоко"},
        {ImportFormat::Folmart, "0460000000001 002X12345" + QString("Молоко").leftJustified(45) +
                                    "   G   " + QString("1250").rightJustified(12)},
        {ImportFormat::VelmarCsv, "A,x,4,x,x,5501,x,x,x,Молоко,45.10,1"},
    };
    for (const Case& c : cases) {
        const QByteArray product = zendra::platform::toCp866(c.product) + "\r\n";
        const ParseOptions options = optionsFor(c.format, SymbolCode::Dos);

        // Ctrl-Z ends the data in each format, and the unknown line after it is never read.
        const FileParse ended = parse(options, product + "\x1a\r\nQ after the end\r\n");
        EXPECT_TRUE(ended.endOfData) << int(c.format);
        EXPECT_FALSE(ended.failure) << int(c.format);
        ASSERT_EQ(ended.lines.products.size(), 1u) << int(c.format);
        EXPECT_EQ(ended.lines.products[0].name, "Молоко") << int(c.format);

        const FileParse delLine = parse(options, product + "\x7f\r\n" + product);
        EXPECT_FALSE(delLine.endOfData) << int(c.format);
        ASSERT_TRUE(delLine.failure) << int(c.format);
        EXPECT_EQ(delLine.failure->line, 2) << int(c.format);
    }
}

TEST(Encodings, Utf8NoiseBeforeTheFirstKindIsPassedOverAndInvalidTextFailsTheRead) {
    // The bytes before the first kind letter "A" are passed over in a UTF-8 file.
    const FileParse noisy =
        parse(optionsFor(ImportFormat::Csv, SymbolCode::Utf8), "xyA,1,5,1,1,0,0,1,0,0,Milk\n");
    EXPECT_FALSE(noisy.failure);
    EXPECT_EQ(noisy.lines.products.size(), 1u);

    const FileParse invalid = parse(optionsFor(ImportFormat::Csv, SymbolCode::Utf8),
                                    "A,1,5,1,1,0,0,1,0,0,Milk\nA,1,6,1,1,0,0,1,0,0,\xC3\x28\n");
    ASSERT_TRUE(invalid.failure);
    EXPECT_EQ(invalid.failure->line, 2);
}

TEST(FolmartFormat, MapsGoodsTypeLettersAndSkipsUnknownOnesWithCode25) {
    // A Folmart product line: kind "0", a 12-digit barcode, a blank, a three-digit group, a
    // six-character article field, a 45-character name, the goods-type letter between blanks and a
    // 12-wide price in cents.
    const auto line = [](char goodsType, const char* group) {
        return QByteArray("0") + "460000000001" + " " + group + "X12345" +
               QByteArray("Bread").leftJustified(45) + "   " + goodsType + "   " +
               QByteArray("1250").rightJustified(12) + "\n";
    };
    // Of the three lines only the second yields a product: letter X is unknown and skipped with
    // code 25, K maps to goods type 1, and the G line is skipped with code 0 since its group 12 is
    // not below 10.
    const QByteArray bytes = line('X', "002") + line('K', "002") + line('G', "012");
    const FileParse result = parse(optionsFor(ImportFormat::Folmart, SymbolCode::Utf8), bytes);
    EXPECT_FALSE(result.failure);
    ASSERT_EQ(result.lines.products.size(), 1u);
    const ProductRecord& p = result.lines.products[0];
    EXPECT_EQ(p.line, 2);
    EXPECT_EQ(p.goodsType, 1);
    EXPECT_EQ(p.group, 2);
    // The group 2 stands in front of 12345 in the article.
    EXPECT_EQ(p.article, "212345");
    EXPECT_EQ(p.price, money("12.50"));
    EXPECT_EQ(p.name, "Bread");
    ASSERT_EQ(result.skipped.size(), 2u);
    EXPECT_EQ(result.skipped[0].notifyCode, 25);
    EXPECT_EQ(result.skipped[1].notifyCode, 0); // group 12 is not below 10

    // A line starting with "9" is no Folmart kind and fails the read.
    EXPECT_TRUE(parse(optionsFor(ImportFormat::Folmart), "9 not a product\n").failure);
}

TEST(AticaFormats, TakeOnly120CharacterLinesAndCollectTheirGroups) {
    // Only lines of exactly 120 characters are read; the short line and the 119-character copy
    // yield no product.
    QString atica(120, ' ');
    put(atica, 2, "4600123");   // 3-9: barcode digits, 5-9 article
    put(atica, 24, "Apples");   // 25-42 name
    put(atica, 44, "01");       // 45-46 piece goods
    put(atica, 82, "00001999"); // 83-90 price in cents
    put(atica, 112, "34");      // 113-114 group
    put(atica, 114, "003");     // 115-117 date
    const FileParse result = parse(optionsFor(ImportFormat::Atica),
                                   (atica + "\nshort line\n" + atica.left(119) + "\n").toLatin1());
    ASSERT_EQ(result.lines.products.size(), 1u)
        << (result.skipped.empty() ? "" : result.skipped[0].reason.toStdString());
    const ProductRecord& p = result.lines.products[0];
    EXPECT_EQ(p.article, "00123");
    // The seven barcode digits are padded with zeros to 12, and the article is their last five.
    EXPECT_EQ(p.barcode, "460012300000");
    EXPECT_EQ(p.goodsType, 1);
    EXPECT_EQ(p.barcodeFormat, 8);
    // "00001999" is a price in cents, 19.99.
    EXPECT_EQ(p.price, money("19.99"));
    EXPECT_EQ(p.dateValue, 0);
    EXPECT_EQ(p.group, 34);
    // Group 34 gives department 3.
    EXPECT_EQ(p.department, 3);
    EXPECT_EQ(p.name, "Apples");
    EXPECT_EQ(result.lines.collectedGroups, std::vector<int>{34});

    QString atica4(120, ' ');
    // In the new layout a leading D marks a deleted product and the H line yields none; the
    // deleted one keeps its full 12-digit barcode and has a zero price.
    put(atica4, 0, "D460012345678");
    put(atica4, 24, "Pears");
    put(atica4, 112, "21");
    QString other = atica4;
    other[0] = QLatin1Char('H');
    const FileParse fresh =
        parse(optionsFor(ImportFormat::AticaNew), (atica4 + "\n" + other + "\n").toLatin1());
    ASSERT_EQ(fresh.lines.products.size(), 1u);
    EXPECT_TRUE(fresh.lines.products[0].deleted);
    EXPECT_EQ(fresh.lines.products[0].article, "00123");
    EXPECT_EQ(fresh.lines.products[0].barcode, "460012345678");
    EXPECT_EQ(fresh.lines.products[0].price, Fixed4());
}

TEST(VelmarFormat, ProductAndGroupLines) {
    ParseOptions options = optionsFor(ImportFormat::VelmarCsv, SymbolCode::Utf8);
    // Without kind letters in front of the lines the read fails and no product is kept.
    const FileParse result = parse(options, ",x,4,x,x,5501,x,x,x,Сок,45.10,1\n"
                                            ",x,4,x,x,5502,x,x,x,Квас,30,2\n"
                                            ",x,4,x,x,x,x,x,x,Напитки\n");
    ASSERT_EQ(result.lines.products.size(), 0u); // no kind letters: the read fails
    EXPECT_TRUE(result.failure);

    const FileParse ok = parse(options, "A,x,4,x,x,5501,x,x,x,Сок,45.10,1\n"
                                        "A,x,4,x,x,5502,x,x,x,Квас,30,2\n"
                                        "B,x,4,x,x,x,x,x,x,Напитки\n"
                                        "T,1,Ignored department\n");
    ASSERT_EQ(ok.lines.products.size(), 2u);
    // The short barcode "5501" is padded with zeros to 10 digits; a last field of 1 or 2 gives
    // goods type 0 or 1, and department 1 is set though no department line is read.
    EXPECT_EQ(ok.lines.products[0].barcode, "5501000000");
    EXPECT_EQ(ok.lines.products[0].goodsType, 0);
    EXPECT_EQ(ok.lines.products[1].goodsType, 1);
    EXPECT_EQ(ok.lines.products[0].department, 1);
    EXPECT_EQ(ok.lines.products[0].price, money("45.1"));
    ASSERT_EQ(ok.lines.groups.size(), 1u);
    // The group name is the fourth field put before the text, "4 Напитки"; a T line adds no
    // department in this format.
    EXPECT_EQ(ok.lines.groups[0].name, "4 Напитки");
    EXPECT_TRUE(ok.lines.departments.empty());
}

TEST(LooseNumbers, EveryNonDigitIsTheDecimalSeparator) {
    // Any single non-digit is the decimal separator and the result is rounded to four places, so
    // "1.23456" gives 1.2346; empty text, letters or two separators as in "1 234.5" give nothing.
    EXPECT_EQ(readLoosePrice("12.5"), money("12.5"));
    EXPECT_EQ(readLoosePrice(" 12,50 "), money("12.5"));
    EXPECT_EQ(readLoosePrice("7"), money("7"));
    EXPECT_EQ(readLoosePrice("1.23456"), money("1.2346"));
    EXPECT_FALSE(readLoosePrice(""));
    EXPECT_FALSE(readLoosePrice("1 234.5"));
    EXPECT_FALSE(readLoosePrice("abc"));
}

TEST(LooseNumbers, WholeNumbersAcceptSignsAndBlanksAndRejectTheRest) {
    struct Case {
        const char16_t* text;
        std::optional<int> expected;
    };
    // Blank text reads as 0 and one sign is allowed; 2147483647 still fits an int while 2147483648
    // overflows and is rejected, as are a lone sign, inner blanks, trailing letters, a doubled
    // sign and non-ASCII digits.
    const Case cases[] = {
        {u"", 0},
        {u"   ", 0},
        {u"42", 42},
        {u" 007 ", 7},
        {u"-15", -15},
        {u"+3", 3},
        {u"999999999", 999999999},
        {u"2147483647", 2147483647},   // beyond the short form
        {u"2147483648", std::nullopt}, // does not fit
        {u"-", std::nullopt},
        {u"+", std::nullopt},
        {u"1 2", std::nullopt},
        {u"12a", std::nullopt},
        {u"--1", std::nullopt},
        {u"\u0661", std::nullopt}, // an Arabic-Indic digit is not read as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(readInt(QString::fromUtf16(c.text)), c.expected)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(SeparatedFields, KeepEmptyFieldsAndDropOneLeadingSeparator) {
    struct Case {
        const char* record;
        QStringList expected;
    };
    // One leading separator is dropped, so ",a,b" and "a,b" read alike, but ",,a" keeps one empty
    // field; trailing empty fields are kept and an empty record is one empty field.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}}, {",a,b", {"a", "b"}}, {",,a", {"", "a"}},
        {"a,,", {"a", "", ""}},     {"", {""}},           {"abc", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(separatedFields(QString::fromLatin1(c.record), QLatin1Char(',')), c.expected)
            << c.record;
}

TEST(ParserRobustness, GarbageTruncationAndOverlongFieldsNeverBreakAParser) {
    QByteArray garbage;
    // 4096 bytes from the fixed pattern (i * 131 + 7) % 256, so every run feeds the same bytes.
    for (int i = 0; i < 4096; ++i)
        garbage += char((i * 131 + 7) % 256);
    // Two fields of 100000 characters, far beyond every width; a cut to 77 bytes and an empty
    // input are tried as well.
    const QByteArray longLine =
        "A,1," + QByteArray(100000, '9') + ",1,1,0,0,1,0,0," + QByteArray(100000, 'n') + "\n";
    // Each of formats 0 to 5 under each of the three encodings.
    for (int format = 0; format <= 5; ++format) {
        for (SymbolCode encoding : {SymbolCode::Dos, SymbolCode::Windows, SymbolCode::Utf8}) {
            const auto parser = makeFormatParser(optionsFor(ImportFormat(format), encoding));
            for (const QByteArray& bytes : {garbage, longLine, longLine.left(77), QByteArray()}) {
                const FileParse result = parser->parse(bytes);
                for (const ProductRecord& p : result.lines.products) {
                    // Whatever gets through must keep to the widths: article 15, name 80, barcode
                    // 12.
                    EXPECT_LE(p.article.size(), 15);
                    EXPECT_LE(p.name.size(), 80);
                    EXPECT_LE(p.barcode.size(), 12);
                }
            }
        }
    }
}

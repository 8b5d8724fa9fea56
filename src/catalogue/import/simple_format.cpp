// Format 0: fixed-width records after the line kind.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

namespace zendra::catalogue::import {
namespace {

// Products need at least this many characters, covering the fixed fields through the name;
// ingredient lines follow it at kIngredientWidth characters each.
constexpr int kProductLength = 132; // the fixed part up to the end of the name
constexpr int kIngredientWidth = 100;
constexpr int kGroupLength = 38;
constexpr int kDepartmentLength = 34;
constexpr int kTareLength = 24;

// Drops only trailing whitespace from the cut field, so a cut of " Milk   " becomes " Milk" and
// leading spaces stay.
QString text(QStringView record, int start, int length) {
    QString field = cut(record, start, length);
    while (!field.isEmpty() && field.back().isSpace())
        field.chop(1);
    return field;
}

} // namespace

RecordResult SimpleFormatParser::parseProduct(QStringView record, int line,
                                              ImportLines& out) const {
    if (record.size() < kProductLength)
        return QStringLiteral("product record shorter than %1 characters").arg(kProductLength);
    ProductFieldTexts texts;
    texts.barcode = cutView(record, 1, 12);
    texts.article = cutView(record, 13, 15);
    texts.department = cutView(record, 28, 4);
    texts.group = cutView(record, 32, 4);
    texts.goodsType = cutView(record, 36, 1);
    texts.priceBase = cutView(record, 37, 1);
    texts.price = cutView(record, 38, 8);
    texts.date = cutView(record, 46, 3);
    texts.tare = cutView(record, 49, 4);
    ProductRecord product;
    product.line = line;
    // readProductFields reads the barcode, article, codes, price, date and tare; the first
    // unreadable one rejects the record before the name is cut.
    if (RecordResult failed = readProductFields(texts, product))
        return failed;
    product.name = text(record, 53, 80);
    if (options_.ingredientsInPlu) {
        for (int i = 0; i < kIngredientLines; ++i) {
            // Ingredient line i starts at 133 + 100·i, that is 133, 233, 333 and so on; the loop
            // stops at the first line whose start lies past the record's end.
            const int start = kProductLength + 1 + i * kIngredientWidth;
            if (record.size() < start)
                break;
            // Once any line is present the list holds all kIngredientLines entries, so lines the
            // record does not reach stay null QStrings.
            product.ingredients.resize(kIngredientLines);
            product.ingredients[i] = text(record, start, kIngredientWidth);
            product.hasIngredients = true;
        }
    }
    out.products.push_back(std::move(product));
    return kParsed;
}

RecordResult SimpleFormatParser::parseGroup(QStringView record, int line, ImportLines& out) const {
    // Group records must be exactly this long, with the code at 1, the department at 5 and the
    // name from 9; any other length is rejected.
    if (record.size() != kGroupLength)
        return QStringLiteral("group record not %1 characters long").arg(kGroupLength);
    const auto code = readInt(cut(record, 1, 4));
    const auto department = readInt(cut(record, 5, 4));
    if (!code || !department)
        return QStringLiteral("unreadable group or department number");
    out.groups.push_back({line, *code, *department, text(record, 9, 30)});
    return kParsed;
}

RecordResult SimpleFormatParser::parseDepartment(QStringView record, int line,
                                                 ImportLines& out) const {
    if (record.size() != kDepartmentLength)
        return QStringLiteral("department record not %1 characters long").arg(kDepartmentLength);
    // The code sits at 1 and the name runs from 5; a record of any other length has already been
    // rejected.
    const auto code = readInt(cut(record, 1, 4));
    if (!code)
        return QStringLiteral("unreadable department number");
    out.departments.push_back({line, *code, text(record, 5, 30)});
    return kParsed;
}

RecordResult SimpleFormatParser::parseTare(QStringView record, int line, ImportLines& out) const {
    if (record.size() != kTareLength)
        return QStringLiteral("tare record not %1 characters long").arg(kTareLength);
    // The number is trimmed and passed through stripLeadingZeros, and the weight is only trimmed;
    // storeTares later limits them to two and six characters.
    out.tares.push_back({line, stripLeadingZeros(cut(record, 1, 4).trimmed()),
                         cut(record, 5, 4).trimmed(), text(record, 9, 16)});
    return kParsed;
}

} // namespace zendra::catalogue::import

// Format 1: separated fields after the line kind.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

namespace zendra::catalogue::import {
namespace {

constexpr int kNameLength = 80;
constexpr int kIngredientLength = 100;
constexpr int kReferenceNameLength = 50;
constexpr int kTareNameLength = 16;
constexpr int kMessageLength = 100;

// An index past the end gives an empty string rather than an out-of-range access, so a message
// line may stop early.
QString field(const QStringList& fields, qsizetype index) {
    return index < fields.size() ? fields[index] : QString();
}

} // namespace

RecordResult CsvFormatParser::parseProduct(QStringView record, int line, ImportLines& out) const {
    // Views into the line: only the texts a record keeps are copied.
    FieldViews fields;
    // The views point into record, so record must outlive them until the kept texts are copied
    // into product.
    separatedViews(record, options_.separator, fields);
    // Only the nine fixed fields (barcode through tare) are required. The optional fields after
    // them may be missing and then read as empty views through the lambda.
    if (fields.size() < 9)
        return QStringLiteral("product line with fewer than 9 fields");
    const auto field = [&](qsizetype index) {
        return index < fields.size() ? fields[index] : QStringView();
    };
    ProductFieldTexts texts;
    texts.barcode = fields[0];
    texts.article = fields[1];
    texts.department = fields[2];
    texts.group = fields[3];
    texts.goodsType = fields[4];
    texts.priceBase = fields[5];
    texts.price = fields[6];
    texts.date = fields[7];
    texts.tare = fields[8];
    // Optional fields take the next positions only when their options are on. For example, with
    // sellTime and labelFormat on, sellTime is index 9, labelFormat is 10 and the name is 11.
    qsizetype next = 9;
    if (options_.sellTimeField)
        texts.sellTime = field(next++);
    if (options_.barcodeFormatField)
        texts.barcodeFormat = field(next++);
    if (options_.labelFormatField)
        texts.labelFormat = field(next++);
    ProductRecord product;
    product.line = line;
    // A shared field that cannot be read refuses the line before its name or ingredients are
    // looked at.
    if (RecordResult failed = readProductFields(texts, product))
        return failed;
    const qsizetype nameAt = next++;
    QStringView name = field(nameAt);

    if (options_.ingredientsInPlu) {
        // The ingredients are sized only when a field follows the name. A line that ends at the
        // name leaves the vector empty and hasIngredients false.
        if (next < fields.size())
            product.ingredients.resize(kIngredientLines);
        for (int i = 0; i < kIngredientLines && next < fields.size(); ++i, ++next) {
            product.ingredients[i] = fields[next].toString();
            product.hasIngredients = true;
        }
        // The tail from field next to the end of the line is kept unsplit. If it reads as a
        // decimal it is the percent tare. Otherwise it is appended to the last ingredient line
        // with the separator it was split at; a tail can only be non-empty when fields remain, so
        // the vector is already sized.
        const QStringView last = viewsFrom(record, fields, next);
        if (!last.isEmpty()) {
            if (const auto tare = readDecimal(last))
                product.percentTare = *tare;
            else
                product.ingredients[kIngredientLines - 1].append(options_.separator).append(last);
        }
        // Truncation comes after the append, so the joined last ingredient line also stays within
        // 100 characters.
        for (QString& ingredient : product.ingredients)
            ingredient.truncate(kIngredientLength);
    } else {
        // Without ingredients, a decimal after the name is the percent tare. Anything else means
        // the name held separators, so it is taken from its field to the end of the line.
        const QStringView last = viewsFrom(record, fields, next);
        if (!last.isEmpty()) {
            if (const auto tare = readDecimal(last))
                product.percentTare = *tare;
            else // the name runs on to the end of the line
                name = viewsFrom(record, fields, nameAt);
        }
    }
    // The name is cut to 80 characters only after the choice above.
    product.name = name.left(kNameLength).toString();
    out.products.push_back(std::move(product));
    return kParsed;
}

RecordResult CsvFormatParser::parseGroup(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 2)
        return QStringLiteral("group line with fewer than 2 fields");
    const auto code = readInt(fields[0]);
    const auto department = readInt(fields[1]);
    if (!code || !department)
        return QStringLiteral("unreadable group or department number");
    // The group name is every field from index 2 on, joined by rest, so separators inside the name
    // survive; it is then cut to 50 characters.
    out.groups.push_back({line, *code, *department, rest(fields, 2).left(kReferenceNameLength)});
    return kParsed;
}

RecordResult CsvFormatParser::parseDepartment(QStringView record, int line,
                                              ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    const auto code = readInt(fields.value(0));
    // A blank code field is refused as well as an unreadable one.
    if (!code || fields.value(0).trimmed().isEmpty())
        return QStringLiteral("unreadable department number");
    out.departments.push_back({line, *code, rest(fields, 1).left(kReferenceNameLength)});
    return kParsed;
}

RecordResult CsvFormatParser::parseTare(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 2)
        return QStringLiteral("tare line with fewer than 2 fields");
    // The tare code is trimmed and passed through stripLeadingZeros. The text of the third field
    // onward is cut to 16 characters.
    out.tares.push_back({line, stripLeadingZeros(fields[0].trimmed()), fields[1].trimmed(),
                         rest(fields, 2).left(kTareNameLength)});
    return kParsed;
}

RecordResult CsvFormatParser::parseMessage(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 3)
        return QStringLiteral("message line with fewer than 3 fields");
    // The group in the third field is read first because articleOf applies the group prefix to the
    // article in field 0 before that is read as a PLU number.
    const auto group = readInt(fields[2]);
    if (!group)
        return QStringLiteral("unreadable group number");
    const auto plu = readPluNumber(articleOf(fields[0], *group));
    if (!plu)
        return QStringLiteral("unreadable PLU number");
    MessageRecord message{line, *plu, {}};
    // Message lines start at field 3. Every line but the last takes one field, while the last
    // takes all remaining fields joined, so separators inside it are kept. Each line is cut to 100
    // characters.
    for (int i = 0; i < kMessageLines; ++i) {
        const qsizetype index = 3 + i;
        const QString text = i == kMessageLines - 1 ? rest(fields, index) : field(fields, index);
        message.lines[i] = text.left(kMessageLength);
    }
    out.messages.push_back(std::move(message));
    return kParsed;
}

} // namespace zendra::catalogue::import

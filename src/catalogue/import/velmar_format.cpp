// Format 5: the Velmar CSV layout. Products and groups only; every product goes
// to department 1 and gets a barcode made from its article.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

namespace zendra::catalogue::import {
namespace {

constexpr int kNameLength = 80;
constexpr int kGroupNameLength = 50;

} // namespace

RecordResult VelmarFormatParser::parseProduct(QStringView record, int line,
                                              ImportLines& out) const {
    // Field 1 is the group, 4 the article, 8 the name, 9 the price, and the fields from 10 on give
    // the goods type; at least ten fields are needed.
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 10)
        return QStringLiteral("product line with fewer than 10 fields");
    const auto group = readInt(fields[1]);
    if (!group)
        return QStringLiteral("unreadable group number");
    const auto price = readLoosePrice(fields[9]);
    if (!price)
        return QStringLiteral("unreadable price");
    ProductRecord product;
    product.line = line;
    product.group = *group;
    product.department = 1;
    product.article = articleOf(fields[4], *group);
    // The trimmed article is padded with six zeros and cut to 12 characters: "1234567" gives
    // "123456700000", while "12345" gives the 11-character "12345000000".
    product.barcode = (fields[4].trimmed() + QStringLiteral("000000")).left(12);
    product.name = fields[8].left(kNameLength);
    product.price = *price;
    // The goods type is 0 when the remaining fields begin with '1', and 1 otherwise.
    product.goodsType = rest(fields, 10).startsWith(QLatin1Char('1')) ? 0 : 1;
    out.products.push_back(std::move(product));
    return kParsed;
}

RecordResult VelmarFormatParser::parseGroup(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 2)
        return QStringLiteral("group line with fewer than 2 fields");
    const QString code = fields[1].trimmed();
    const auto number = readInt(code);
    // An empty code is refused even when readInt accepts it.
    if (!number || code.isEmpty())
        return QStringLiteral("unreadable group number");
    // The name is the code, a space and field 8 (empty when missing), cut to 50 characters; every
    // group goes to department 1.
    const QString name = code + QLatin1Char(' ') + fields.value(8);
    out.groups.push_back({line, *number, 1, name.left(kGroupNameLength)});
    return kParsed;
}

} // namespace zendra::catalogue::import

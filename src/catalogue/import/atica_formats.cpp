// Formats 3 and 4 (ATICA and ATICA new): fixed 120-character product lines; other
// lines are not records and are passed over. The group (characters 113-114) and
// department (character 113) of every record are collected so that missing ones
// can be created.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

#include <algorithm>

namespace zendra::catalogue::import {
namespace {

// Only lines of exactly this length are parsed. parse() passes over any other line without a note.
constexpr int kLineLength = 120;
// Upper bound for the stored product name.
constexpr int kNameLength = 80;

struct Placement {
    int department = 0;
    int group = 0;
};

// Both numbers come from the same position. The department is the first character of the
// two-character group field, so a field of "47" gives department 4 and group 47. When either is
// unreadable, there is no placement.
std::optional<Placement> placementOf(QStringView line) {
    const auto department = readInt(cut(line, 113, 1));
    const auto group = readInt(cut(line, 113, 2));
    if (!department || !group)
        return std::nullopt;
    return Placement{*department, *group};
}

// Strips trailing whitespace only; leading blanks of the field stay in the name.
QString trimmedRight(QString text) {
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// Each group is kept once, in the order it was first seen. Duplicates are found by a linear
// search.
void collect(ImportLines& out, int group) {
    if (std::find(out.collectedGroups.begin(), out.collectedGroups.end(), group) ==
        out.collectedGroups.end())
        out.collectedGroups.push_back(group);
}

} // namespace

FileParse AticaLineParser::parse(const QByteArray& bytes) const {
    FileParse result;
    const DecodedText decoded = decodeLines(bytes, options_.encoding);
    for (const DecodedLine& line : decoded.lines) {
        // One line that does not decode ends the whole parse. The records read before it stay in
        // `result`.
        if (!line.valid) {
            result.failure = LineIssue{line.number, QStringLiteral("invalid UTF-8 text")};
            return result;
        }
        if (line.text.size() != kLineLength)
            continue;
        // A non-empty RecordResult is the reason the record was refused. The line is listed as
        // skipped and parsing goes on.
        if (RecordResult failed = parseRecord(line.text, line.number, result.lines))
            result.skipped.push_back(LineIssue{line.number, *failed});
    }
    return result;
}

RecordResult AticaFormatParser::parseRecord(QStringView line, int number, ImportLines& out) const {
    const auto placement = placementOf(line);
    if (!placement)
        return QStringLiteral("unreadable group number");
    const auto cents = readInt(cut(line, 83, 8));
    const auto date = readInt(cut(line, 115, 3));
    if (!cents || !date)
        return QStringLiteral("unreadable price or date");
    ProductRecord product;
    product.line = number;
    product.article = cut(line, 5, 5).trimmed();
    product.department = placement->department;
    product.group = placement->group;
    // The text "01" gives goods type 1, any other text 0, and barcodeFormat below follows from it.
    product.goodsType = cut(line, 45, 2) == QLatin1String("01") ? 1 : 0;
    // The seven-character barcode field is padded with five zeros, so "1234567" becomes
    // "123456700000".
    product.barcode = cut(line, 3, 7).trimmed() + QStringLiteral("00000");
    // The field holds cents: a reading of 1250 gives a price of 12.50.
    product.price = platform::Fixed4::fromScaled(*cents, 2);
    // The text "003" stores 0. Any other readable date field stores its number.
    product.dateValue = cut(line, 115, 3) == QLatin1String("003") ? 0 : *date;
    product.barcodeFormat = product.goodsType == 1 ? 8 : 0;
    product.name = trimmedRight(cut(line, 25, 18)).left(kNameLength);
    out.products.push_back(std::move(product));
    collect(out, placement->group);
    return kParsed;
}

RecordResult AticaNewFormatParser::parseRecord(QStringView line, int number,
                                               ImportLines& out) const {
    // The line always has kLineLength characters here, so its first character exists.
    const QChar kind = line[0];
    if (kind != QLatin1Char('M') && kind != QLatin1Char('D'))
        return kParsed; // not a product record
    const auto placement = placementOf(line);
    if (!placement)
        return QStringLiteral("unreadable group number");
    ProductRecord product;
    product.line = number;
    // A 'D' record is kept as a product marked deleted. This format reads no price or date.
    product.deleted = kind == QLatin1Char('D');
    product.article = cut(line, 4, 5).trimmed();
    product.department = placement->department;
    product.group = placement->group;
    product.goodsType = cut(line, 57, 2) == QLatin1String("01") ? 1 : 0;
    product.barcode = cut(line, 2, 12).trimmed();
    product.barcodeFormat = product.goodsType == 1 ? 8 : 0;
    product.name = trimmedRight(cut(line, 25, 30)).left(kNameLength);
    out.products.push_back(std::move(product));
    collect(out, placement->group);
    return kParsed;
}

} // namespace zendra::catalogue::import

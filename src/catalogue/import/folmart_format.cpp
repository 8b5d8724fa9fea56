// Format 2 (FOLMART): every line is "0" and a fixed-width product record. Goods
// types are letters; groups must be below 10 and are created when missing.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

namespace zendra::catalogue::import {
namespace {

constexpr int kMinimumRecord = 71; // up to and including the goods type letter
constexpr std::uint16_t kInputFormatError = 25;

// G gives 0, K gives 1 and P gives 2. Any other letter, lowercase included, gives none.
std::optional<int> goodsTypeOf(QChar letter) {
    if (letter == QLatin1Char('G'))
        return 0;
    if (letter == QLatin1Char('K'))
        return 1;
    if (letter == QLatin1Char('P'))
        return 2;
    return std::nullopt;
}

// Twelve characters with two implied decimals; unreadable gives 0.
platform::Fixed4 priceOf(const QString& field) {
    // The last two digits are the decimals, e.g. "12345" becomes "123.45". Fewer than two digits
    // after trimming, or unreadable text, gives 0.
    const QString digits = field.trimmed();
    if (digits.size() < 2)
        return {};
    const QString text = digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
    return readDecimal(text).value_or(platform::Fixed4());
}

RecordResult parseRecord(QStringView record, int line, ImportLines& out, LineIssue& issue) {
    if (record.size() < kMinimumRecord)
        return QStringLiteral("product record shorter than %1 characters").arg(kMinimumRecord);
    // Offsets count from the character after the leading "0". The group is three characters at
    // offset 14, and a blank group field is refused too.
    const auto group = readInt(cut(record, 14, 3));
    if (!group || cut(record, 14, 3).trimmed().isEmpty())
        return QStringLiteral("unreadable group number");
    if (*group >= 10 || *group < 0)
        return QStringLiteral("group %1 is not below 10").arg(*group);
    // Index 70 is within the record because records shorter than 71 characters were refused above.
    const auto goodsType = goodsTypeOf(record[70]);
    if (!goodsType) {
        // Only an unknown goods type carries notify code 25; other refusals leave the code at 0.
        issue.notifyCode = kInputFormatError;
        return QStringLiteral("unknown goods type \"%1\"").arg(record[70]);
    }
    ProductRecord product;
    product.line = line;
    product.barcode = cut(record, 1, 12).trimmed();
    product.group = *group;
    // The article is the group number followed by the five characters at offset 18, trimmed; e.g.
    // group 3 and "  417" give "3417".
    product.article = QString::number(*group) + cut(record, 18, 5).trimmed();
    QString name = cut(record, 23, 45);
    // Only trailing spaces are dropped from the 45-character name; leading ones stay.
    while (!name.isEmpty() && name.back().isSpace())
        name.chop(1);
    product.name = name;
    product.goodsType = *goodsType;
    product.price = priceOf(cut(record, 75, 12));
    out.products.push_back(std::move(product));
    return kParsed;
}

} // namespace

FileParse FolmartFormatParser::parse(const QByteArray& bytes) const {
    FileParse result;
    const DecodedText decoded = decodeLines(bytes, options_.encoding);
    for (const DecodedLine& line : decoded.lines) {
        // An invalid UTF-8 line stops the whole file with a failure. Records parsed before it stay
        // in result.lines.
        if (!line.valid) {
            result.failure = LineIssue{line.number, QStringLiteral("invalid UTF-8 text")};
            return result;
        }
        if (line.text.isEmpty())
            continue;
        const QChar kind = line.text[0];
        // The end-of-data character ends the read; later lines are not looked at.
        if (kind == kEndOfData) {
            result.endOfData = true;
            return result;
        }
        if (kind != QLatin1Char('0')) {
            result.failure = LineIssue{line.number, QStringLiteral("line does not start with 0")};
            return result;
        }
        // A bad record is skipped and noted while reading goes on, unlike a wrong line kind, which
        // fails the file.
        LineIssue issue{line.number, QString(), 0};
        if (RecordResult failed =
                parseRecord(QStringView(line.text).mid(1), line.number, result.lines, issue)) {
            issue.reason = *failed;
            result.skipped.push_back(issue);
        }
    }
    return result;
}

} // namespace zendra::catalogue::import

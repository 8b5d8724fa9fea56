// Line-kind dispatch shared by the simple, CSV and Velmar formats, the deletion
// and block lines they share, and the parser factory.
#include "catalogue/import/format_parser.h"
#include "catalogue/import/line_text.h"

#include "platform/side_thread.h"

namespace zendra::catalogue::import {
namespace {

// A first line that opens with one of these characters needs no leading noise skipped.
bool opensData(QChar c) {
    return c == QLatin1Char('A') || c == QLatin1Char('B') || c == QLatin1Char('T') ||
           c == QLatin1Char('R') || c == QLatin1Char('S') || c == QLatin1Char('D') ||
           c == kEndOfData;
}

// A UTF-8 file may begin with a few stray characters before its first kind
// letter; up to five of them are passed over.
void skipLeadingNoise(std::vector<DecodedLine>& lines) {
    // Nothing is skipped when there are no lines, when the first line is empty or when it already
    // opens with one of these characters.
    if (lines.empty() || lines.front().text.isEmpty() || opensData(lines.front().text[0]))
        return;
    QStringView& text = lines.front().text;
    // Only positions 1 to 5 are tried. If none opens data, the line is left as it was.
    for (qsizetype i = 1; i <= 5 && i < text.size(); ++i) {
        if (opensData(text[i])) {
            // `text` refers to the line's own view, so slicing here changes what parseLines reads
            // for the first line.
            text = text.sliced(i);
            return;
        }
    }
}

// Accepts "true" and "false" in any case, or a whole number where any value but 0 is true, so " 2
// " gives true. A blank field is unreadable here, unlike in readInt, where it reads as 0.
std::optional<bool> readFlag(const QString& field) {
    const QString text = field.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (text.isEmpty())
        return std::nullopt;
    const auto number = readInt(text);
    if (!number)
        return std::nullopt;
    return *number != 0;
}

} // namespace

FileParse KindLineParser::parse(const QByteArray& bytes) const {
    DecodedText decoded = decodeLines(bytes, options_.encoding);
    std::vector<DecodedLine>& lines = decoded.lines;
    if (options_.encoding == SymbolCode::Utf8)
        skipLeadingNoise(lines);
    // Lines are read independently of each other, so a long file is read as two
    // halves at once; the second half counts only when the first one read
    // through without failing or ending the data, exactly as when read in one.
    const std::size_t half = lines.size() / 2;
    // Below kLinesPerThread lines in each half, the file is read on this thread alone.
    if (half < kLinesPerThread)
        return parseLines(lines.data(), lines.data() + lines.size());
    FileParse second;
    platform::SideThread reader;
    // The lambda captures `lines` and `second` by reference. Both stay alive and untouched until
    // wait() returns.
    reader.start([&] { second = parseLines(lines.data() + half, lines.data() + lines.size()); });
    FileParse result = parseLines(lines.data(), lines.data() + half);
    reader.wait();
    // An exception thrown on the side thread is thrown again here, after the thread has finished.
    if (reader.failure())
        std::rethrow_exception(reader.failure());
    // A failure or end of data in the first half would have stopped a single pass there, so
    // whatever the second half read is dropped.
    if (result.failure || result.endOfData)
        return result;
    ImportLines& into = result.lines;
    ImportLines& from = second.lines;
    const auto append = [](auto& target, auto& source) {
        target.insert(target.end(), std::make_move_iterator(source.begin()),
                      std::make_move_iterator(source.end()));
    };
    // Each list of the second half goes after the first half's, which keeps the file order of
    // records and skipped lines.
    append(into.products, from.products);
    append(into.groups, from.groups);
    append(into.departments, from.departments);
    append(into.tares, from.tares);
    append(into.deletions, from.deletions);
    append(into.blocks, from.blocks);
    append(into.messages, from.messages);
    append(result.skipped, second.skipped);
    // The outcome of the whole file is now the second half's failure and end of data.
    result.failure = std::move(second.failure);
    result.endOfData = second.endOfData;
    return result;
}

FileParse KindLineParser::parseLines(const DecodedLine* begin, const DecodedLine* end) const {
    FileParse result;
    for (const DecodedLine* line = begin; line != end; ++line) {
        // An invalid line stops the read and fails the file. Lines after it are not read.
        if (!line->valid) {
            result.failure = LineIssue{line->number, QStringLiteral("invalid UTF-8 text")};
            return result;
        }
        const QStringView text = line->text;
        if (text.isEmpty())
            continue;
        const QChar kind = text[0];
        const int number = line->number;
        RecordResult outcome = kParsed;
        // End of data stops reading, and later lines are ignored.
        if (kind == kEndOfData) {
            result.endOfData = true;
            return result;
        } else if (text.startsWith(QLatin1String("22"))) {
            outcome = parseProduct(text.mid(2), number, result.lines);
        } else if (text.startsWith(QLatin1String("11"))) {
            outcome = parseGroup(text.mid(2), number, result.lines);
        } else if (text.startsWith(QLatin1String("33")) || kind == QLatin1Char('1')) {
            continue;
        } else if (kind == QLatin1Char('A')) {
            outcome = parseProduct(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('B')) {
            outcome = parseGroup(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('T')) {
            outcome = parseDepartment(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('R')) {
            outcome = parseTare(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('D')) {
            outcome = parseDeletion(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('S')) {
            outcome = parseBlock(text.mid(1), number, result.lines);
        } else if (kind == QLatin1Char('M')) {
            outcome = parseMessage(text.mid(1), number, result.lines);
        } else {
            // An unknown kind fails the whole file. The message quotes the first two characters of
            // the line.
            result.failure = LineIssue{
                number, QStringLiteral("unknown line kind \"%1\"").arg(text.left(2).toString())};
            return result;
        }
        // A set outcome is the reason this one line was skipped. The file goes on being read.
        if (outcome)
            result.skipped.push_back(LineIssue{number, *outcome});
    }
    return result;
}

RecordResult KindLineParser::parseDeletion(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    // Field 0 is the group and everything from field 1 on is the PLU.
    if (fields.size() < 2)
        return QStringLiteral("deletion line without a PLU");
    const auto group = readInt(fields[0]);
    if (!group)
        return QStringLiteral("unreadable group number");
    // rest() joins the remaining fields back with the separator, so separators inside the PLU text
    // stay part of it.
    const auto plu = readPluNumber(articleOf(rest(fields, 1), *group));
    if (!plu)
        return QStringLiteral("unreadable PLU number");
    out.deletions.push_back({line, *plu});
    return kParsed;
}

RecordResult KindLineParser::parseBlock(QStringView record, int line, ImportLines& out) const {
    const QStringList fields = separatedFields(record, options_.separator);
    if (fields.size() < 3)
        return QStringLiteral("block line without a PLU or flag");
    const auto group = readInt(fields[0]);
    if (!group)
        return QStringLiteral("unreadable group number");
    // Here the PLU is field 1 alone, and the flag is everything from field 2 on.
    const auto plu = readPluNumber(articleOf(fields[1], *group));
    if (!plu)
        return QStringLiteral("unreadable PLU number");
    const auto flag = readFlag(rest(fields, 2));
    if (!flag)
        return QStringLiteral("unreadable block flag");
    out.blocks.push_back({line, *plu, *flag});
    return kParsed;
}

QString KindLineParser::articleOf(QStringView field, int group) const {
    // The article is trimmed and cut to 15 characters both before and after the prefix. With group
    // 12 and article "345" the prefix gives "12" + "00345" = "1200345".
    return applyGroupPrefix(field.trimmed().left(15).toString(), group, options_.groupPrefix)
        .left(15);
}

QString KindLineParser::rest(const QStringList& fields, qsizetype from) const {
    // Gives an empty text when `from` is past the last field, which callers then find unreadable.
    return from >= fields.size() ? QString() : fields.mid(from).join(options_.separator);
}

RecordResult KindLineParser::readProductFields(const ProductFieldTexts& texts,
                                               ProductRecord& record) const {
    // All fields are read before any is checked. Blank fields read as 0 (readInt), and some are
    // cut to their first 1, 3 or 4 characters first.
    const auto department = readInt(texts.department);
    const auto group = readInt(texts.group);
    const auto goodsType = readInt(texts.goodsType.trimmed().left(1));
    const auto priceBase = readInt(texts.priceBase.trimmed().left(1));
    const auto date = readInt(texts.date.trimmed().left(4));
    const auto tare = readInt(texts.tare);
    const auto sellTime = readInt(texts.sellTime.trimmed().left(3));
    const auto barcodeFormat = readInt(texts.barcodeFormat.trimmed().left(1));
    const auto labelFormat = readInt(texts.labelFormat);
    if (!department || !group || !goodsType || !priceBase || !tare)
        return QStringLiteral("unreadable number field");
    if (!date || !sellTime || !barcodeFormat || !labelFormat)
        return QStringLiteral("unreadable date or format field");
    const auto price = readLoosePrice(texts.price);
    if (!price)
        return QStringLiteral("unreadable price");
    // `record` is written only after every field has been read, so a skipped line leaves it
    // unchanged.
    record.barcode = texts.barcode.trimmed().left(12).toString();
    record.department = *department;
    record.group = *group;
    record.article = articleOf(texts.article, *group);
    record.goodsType = *goodsType;
    record.priceBase = *priceBase;
    record.price = *price;
    record.dateValue = *date;
    record.tareNumber = *tare;
    record.sellTime = *sellTime;
    record.barcodeFormat = *barcodeFormat;
    record.labelFormat = *labelFormat;
    return kParsed;
}

std::unique_ptr<FormatParser> makeFormatParser(const ParseOptions& options) {
    switch (options.format) {
    case ImportFormat::Simple:
        return std::make_unique<SimpleFormatParser>(options);
    case ImportFormat::Csv:
        return std::make_unique<CsvFormatParser>(options);
    case ImportFormat::Folmart:
        return std::make_unique<FolmartFormatParser>(options);
    case ImportFormat::Atica:
        return std::make_unique<AticaFormatParser>(options);
    case ImportFormat::AticaNew:
        return std::make_unique<AticaNewFormatParser>(options);
    case ImportFormat::VelmarCsv:
        return std::make_unique<VelmarFormatParser>(options);
    }
    // Reached only for a value outside the cases above, and the caller gets no parser.
    return nullptr;
}

} // namespace zendra::catalogue::import

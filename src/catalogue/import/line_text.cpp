// Text helpers of the exchange-file parsers; see line_text.h.
#include "catalogue/import/line_text.h"

#include "platform/codepages.h"

#include <QStringDecoder>

namespace zendra::catalogue::import {
namespace {

// Fixed4 from an integer part and up to any number of fraction digits, rounded
// half up to four decimals.
std::optional<platform::Fixed4> fixedFromDigits(QStringView integerPart, QStringView fraction) {
    // Twelve integer digits at most keep units times the scale well inside qint64.
    if (integerPart.size() > 12)
        return std::nullopt;
    qint64 units = 0;
    // Callers pass only ASCII digits, so digitValue() is never -1 here.
    for (QChar c : integerPart)
        units = units * 10 + c.digitValue();
    qint64 frac = 0;
    // The fraction is padded or cut to four digits: "5" gives 5000 and "12345" gives 1234.
    for (int i = 0; i < 4; ++i)
        frac = frac * 10 + (i < fraction.size() ? fraction[i].digitValue() : 0);
    // Only the fifth digit decides rounding, so "12345" becomes 1235. A rounded-up 9999 becomes
    // 10000 and carries into the integer part through the addition.
    if (fraction.size() > 4 && fraction[4].digitValue() >= 5)
        ++frac;
    return platform::Fixed4::fromRaw(units * platform::Fixed4::kScale + frac);
}

// Only ASCII digits pass. An empty text passes too, so readDecimal accepts ",5".
bool allDigits(QStringView text) {
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

DecodedText decodeLines(const QByteArray& bytes, SymbolCode encoding) {
    // The 8-bit code pages give one character per byte and keep CR and LF, so the
    // whole file is decoded at once and split afterwards; UTF-8 is decoded per
    // line so that an invalid line can be named.
    const bool utf8 = encoding == SymbolCode::Utf8;
    // The byte-order mark is dropped only when the encoding is UTF-8.
    const QByteArrayView raw =
        utf8 && bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : bytes;
    DecodedText decoded;
    // For the 8-bit code pages the byte offsets in `raw` are also the character offsets, so the
    // spans below can use them directly.
    if (!utf8)
        decoded.characters =
            encoding == SymbolCode::Dos ? platform::fromCp866(raw) : platform::fromWindows1251(raw);
    else
        decoded.characters.reserve(raw.size());
    // Where each line's characters begin and end; the views are made at the end,
    // when the characters no longer move.
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    const qsizetype size = raw.size();
    int number = 0;
    qsizetype pos = 0;
    // A break at the very end of the file adds no empty last line, because the loop ends when pos
    // reaches size.
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && raw[end] != '\n' && raw[end] != '\r')
            ++end;
        bool valid = true;
        if (utf8) {
            // A fresh stateless decoder is made for each line, so an error marks only its own line
            // and does not carry into the next.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const qsizetype from = decoded.characters.size();
            decoded.characters += decoder.decode(raw.sliced(pos, end - pos));
            valid = !decoder.hasError();
            spans.emplace_back(from, decoded.characters.size());
        } else {
            spans.emplace_back(pos, end);
        }
        decoded.lines.push_back({++number, QStringView(), valid});
        // CR LF counts as one break, while a lone CR or LF is a break of its own. "a\r\n\nb" gives
        // the lines "a", "" and "b".
        if (end < size && raw[end] == '\r' && end + 1 < size && raw[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    // The views are made only here because appending to `characters` above could move its storage.
    const QStringView characters(decoded.characters);
    for (std::size_t i = 0; i < spans.size(); ++i)
        decoded.lines[i].text = characters.sliced(spans[i].first, spans[i].second - spans[i].first);
    return decoded;
}

QStringView cutView(QStringView text, int start, int length) {
    const qsizetype from = start - 1;
    // A start of 0 or less, a start past the text or a length of 0 or less gives an empty view.
    // mid() shortens the rest, so cutView("ABCDE", 4, 5) gives "DE".
    if (from < 0 || from >= text.size() || length <= 0)
        return QStringView();
    return text.mid(from, length);
}

QString cut(QStringView text, int start, int length) {
    return cutView(text, start, length).toString();
}

QStringList separatedFields(QStringView record, QChar separator) {
    FieldViews views;
    separatedViews(record, separator, views);
    QStringList fields;
    fields.reserve(views.size());
    for (QStringView view : views)
        fields.append(view.toString());
    return fields;
}

void separatedViews(QStringView record, QChar separator, FieldViews& fields) {
    fields.clear();
    // Only one leading separator is dropped. A trailing separator gives a trailing empty field, so
    // ";a;;b;" gives "a", "", "b", "".
    if (record.startsWith(separator))
        record = record.mid(1);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = record.indexOf(separator, from);
        if (at < 0) {
            fields.append(record.mid(from));
            return;
        }
        fields.append(record.mid(from, at - from));
        from = at + 1;
    }
}

QStringView viewsFrom(QStringView record, const FieldViews& fields, qsizetype from) {
    if (from >= fields.size())
        return QStringView();
    // This works only because `fields` are views into `record`. The result runs from field `from`
    // to the end of the record, separators included.
    const QChar* begin = fields[from].data();
    return QStringView(begin, record.data() + record.size() - begin);
}

QString stripLeadingZeros(const QString& text) {
    // Keeps the tail that the view version leaves, as a copy of the QString.
    return text.mid(text.size() - stripLeadingZeros(QStringView(text)).size());
}

QStringView stripLeadingZeros(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

std::optional<int> readInt(QStringView field) {
    // Short plain digits, the common case, are read without a conversion.
    const QStringView view = field.trimmed();
    if (view.isEmpty())
        return 0;
    // Nine digits at most always fit in an int. A lone sign fails the digit test and goes on to
    // toInt(), which refuses it.
    if (view.size() <= 9) {
        const bool negative = view[0] == QLatin1Char('-');
        const qsizetype first = (negative || view[0] == QLatin1Char('+')) ? 1 : 0;
        if (first < view.size() && allDigits(view.sliced(first))) {
            int value = 0;
            for (QChar c : view.sliced(first))
                value = value * 10 + (c.unicode() - '0');
            return negative ? -value : value;
        }
    }
    bool ok = false;
    // Longer or other forms are left to QStringView::toInt(), and whatever it refuses is
    // unreadable.
    const int value = view.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<platform::Fixed4> readLoosePrice(QStringView field) {
    const QStringView text = field.trimmed();
    qsizetype separatorAt = -1;
    // The first character that is not an ASCII digit becomes the separator and any second one
    // fails, so "12,5" gives 12.5 and "1.2.3" fails.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isDigit() && text[i].unicode() < 128)
            continue;
        if (separatorAt >= 0)
            return std::nullopt;
        separatorAt = i;
    }
    const QStringView integerPart = separatorAt < 0 ? text : text.left(separatorAt);
    const QStringView fraction = separatorAt < 0 ? QStringView() : text.mid(separatorAt + 1);
    // A field that is only a separator fails. "5," reads as 5.
    if (integerPart.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    return fixedFromDigits(integerPart, fraction);
}

std::optional<platform::Fixed4> readDecimal(QStringView field) {
    QStringView text = field.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    const qsizetype separatorAt = [&] {
        // A dot is preferred. When both a dot and a comma appear, the comma lands in the fraction
        // and fails the digit test.
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        return dot >= 0 ? dot : text.indexOf(QLatin1Char(','));
    }();
    const QStringView integerPart = separatorAt < 0 ? text : text.left(separatorAt);
    const QStringView fraction = separatorAt < 0 ? QStringView() : text.mid(separatorAt + 1);
    if ((integerPart.isEmpty() && fraction.isEmpty()) || !allDigits(integerPart) ||
        !allDigits(fraction))
        return std::nullopt;
    const auto value = fixedFromDigits(integerPart, fraction);
    if (!value)
        return std::nullopt;
    // The negative value is made by subtracting from a zero Fixed4.
    return negative ? platform::Fixed4() - *value : *value;
}

QString applyGroupPrefix(const QString& article, int group, bool groupPrefix) {
    // Articles longer than five characters, or any article with the prefix off, come back
    // unchanged.
    if (!groupPrefix || article.size() > 5)
        return article;
    return QString::number(group) + article.rightJustified(5, QLatin1Char('0'));
}

std::optional<qint64> readPluNumber(const QString& article) {
    const QString text = article.trimmed();
    // Fifteen digits at most always fit in qint64.
    if (text.isEmpty() || text.size() > 15 || !allDigits(text))
        return std::nullopt;
    return text.toLongLong();
}

} // namespace zendra::catalogue::import

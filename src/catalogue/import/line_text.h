// Text helpers shared by the exchange-file parsers: splitting bytes into decoded
// lines, cutting fixed-width and separated fields, and reading the loose number
// forms the back offices write. All functions are pure.
#pragma once

#include "catalogue/import/parse_options.h"
#include "platform/fixed4.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>
#include <vector>

namespace zendra::catalogue::import {

inline constexpr QChar kEndOfData = QChar(26); // Ctrl-Z

struct DecodedLine {
    int number = 0;    // 1-based
    QStringView text;  // without its line break, inside its DecodedText
    bool valid = true; // false: the bytes are not text in the file's encoding
};

// The decoded characters of a file and its lines, which are views into them:
// one allocation for the file instead of one per line.
struct DecodedText {
    QString characters;
    std::vector<DecodedLine> lines;
};

// Splits at CR LF, LF or CR and decodes each line. UTF-8: a leading byte-order
// mark is dropped and invalid sequences mark the line invalid.
DecodedText decodeLines(const QByteArray& bytes, SymbolCode encoding);

// Characters [start, start + length) with 1-based start; shorter when the text ends.
QString cut(QStringView text, int start, int length);
QStringView cutView(QStringView text, int start, int length);

// Fields separated by `separator`; one leading separator is dropped.
QStringList separatedFields(QStringView record, QChar separator);
// The same as views into `record`. The fields follow each other with one
// separator between them, so everything from field i on is one view too
// (viewsFrom).
using FieldViews = QVarLengthArray<QStringView, 32>;
void separatedViews(QStringView record, QChar separator, FieldViews& fields);
QStringView viewsFrom(QStringView record, const FieldViews& fields, qsizetype from);

// Leading zeros removed (all zeros give an empty text).
QString stripLeadingZeros(const QString& text);
QStringView stripLeadingZeros(QStringView text);

// A whole number from a trimmed field; an empty field is 0; anything else fails.
std::optional<int> readInt(QStringView field);
inline std::optional<int> readInt(const QString& field) {
    return readInt(QStringView(field));
}

// A price in which every character that is not a digit counts as the decimal
// separator (blanks around it are ignored). Fails on an empty field, on more than
// one separator and on values beyond twelve integer digits.
std::optional<platform::Fixed4> readLoosePrice(QStringView field);
inline std::optional<platform::Fixed4> readLoosePrice(const QString& field) {
    return readLoosePrice(QStringView(field));
}

// A decimal number with an optional sign and "." or "," as separator.
std::optional<platform::Fixed4> readDecimal(QStringView field);
inline std::optional<platform::Fixed4> readDecimal(const QString& field) {
    return readDecimal(QStringView(field));
}

// With the group prefix on, an article of at most five characters becomes the
// group number followed by the article left-padded with "0" to five digits.
QString applyGroupPrefix(const QString& article, int group, bool groupPrefix);

// The PLU number of a message, deletion or block line: the article text (with
// the group prefix) read as a number.
std::optional<qint64> readPluNumber(const QString& article);

} // namespace zendra::catalogue::import

// The parsed contents of a language file and the parser that builds them.
//
// File format: lines of text, each trimmed of blanks and control characters and
// classified by its first character: "!R"/"!G" select the language for the lines
// that follow, "@name" starts (or returns to) a section, "R<key> <text>" and
// "G<key> <text>" are entries of the selected language, anything else is ignored.
//
// Encoding: a file that starts with the UTF-8 byte-order mark, or that is valid
// UTF-8 and holds at least one multi-byte character, is UTF-8 (a line with a
// broken UTF-8 sequence is ignored). Any other file is 8-bit as older
// installations wrote it: "R" lines in Windows-1251, "G" lines in Georgian-PS.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zendra::localisation {

enum class LanguageMode : unsigned char { Russian = 0, Georgian = 1 };

struct LanguageTable {
    // Lower-cased section name -> (lower-cased key -> text).
    QHash<QString, QHash<QString, QString>> sections;
    // Section names as first written, in file order.
    QStringList sectionOrder;
    // The mode after the last selector line; Russian when there is none.
    LanguageMode mode = LanguageMode::Russian;
};

// Builds the table from the whole file content. Never fails; broken lines are
// skipped.
LanguageTable parseLanguageFile(QByteArrayView content);
// The same, taking the entries of one language from the whole file whatever
// its selector lines say (to check a file for missing texts).
LanguageTable parseLanguageFile(QByteArrayView content, LanguageMode only);

} // namespace zendra::localisation

// Which texts the program looks up that a language file lacks, in Russian, in
// Georgian or in both: what `zendra-cli lang check` and the language test report.
#pragma once

#include "localisation/text_registry.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace zendra::localisation {

struct MissingText {
    QString section;
    int number = 0;
    QString english;
    bool russian = false;  // the Russian entry is missing (or empty)
    bool georgian = false; // the Georgian entry is missing (or empty)
};

// Every text of `texts` without a non-empty "R" or "G" entry in the file
// content, in the order of `texts`. Selector lines of the file do not matter:
// both languages are read from the whole file.
QList<MissingText> missingTexts(QByteArrayView languageFile, std::span<const TextId> texts);
inline QList<MissingText> missingTexts(QByteArrayView languageFile) {
    return missingTexts(languageFile, registeredTexts());
}

} // namespace zendra::localisation

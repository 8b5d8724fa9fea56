// Language file check against the texts the program looks up; see text_check.h.
#include "localisation/text_check.h"

#include "localisation/language_table.h"

namespace zendra::localisation {
namespace {

// The section name is lower-cased the same way the parser folds it, and the key is the decimal
// text of the number (42 gives "42"), so an absent section, an absent key and an entry with empty
// text all count as missing.
bool hasText(const LanguageTable& table, const QString& section, int number) {
    const auto found = table.sections.constFind(section.toLower());
    return found != table.sections.cend() && !found->value(QString::number(number)).isEmpty();
}

} // namespace

QList<MissingText> missingTexts(QByteArrayView languageFile, std::span<const TextId> texts) {
    // Each language comes from its own parse, with the file's selector lines overridden, so
    // Russian entries written after a final "!G" are still found.
    const LanguageTable russian = parseLanguageFile(languageFile, LanguageMode::Russian);
    const LanguageTable georgian = parseLanguageFile(languageFile, LanguageMode::Georgian);
    QList<MissingText> missing;
    for (const TextId& id : texts) {
        const QString section = QString::fromUtf8(id.section);
        MissingText entry{section, id.number, QString::fromUtf8(id.english),
                          !hasText(russian, section, id.number),
                          !hasText(georgian, section, id.number)};
        // Only a text that lacks one language or both is reported, and reports keep the order of
        // `texts`.
        if (entry.russian || entry.georgian)
            missing.append(entry);
    }
    return missing;
}

} // namespace zendra::localisation

// Qt's own texts (the standard buttons of message boxes, the file dialog, the
// edit menu of text fields) in the language of the language file. Qt's
// translations are used where the system has them (Debian's
// qt6-translations-l10n); the language file's section qtdialogs covers the most
// visible of these texts where it has none (Georgian).
//
// Threads: created and destroyed on the GUI thread; Qt asks the translators
// from any thread that translates, and the lookups only read.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QTranslator>
#include <memory>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::ui {

// Answers Qt's own texts from the language file.
class LanguageFileTranslator : public QTranslator {
public:
    explicit LanguageFileTranslator(const localisation::TLanguageConvertor& language);
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
    bool isEmpty() const override { return false; }

private:
    UiTexts texts_;
};

// Installs the translators for the chosen language while it lives.
class QtTranslations {
public:
    explicit QtTranslations(const localisation::TLanguageConvertor& language);
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // True when Qt's own translation files of the language were found.
    bool systemTranslationsLoaded() const { return qt_ != nullptr; }

private:
    LanguageFileTranslator own_;
    std::unique_ptr<QTranslator> qt_;
};

} // namespace zendra::ui

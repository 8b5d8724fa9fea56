// Qt's own texts in the chosen language; see qt_translations.h.
#include "ui/widgets/qt_translations.h"

#include "localisation/language_convertor.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <cstring>

namespace zendra::ui {
namespace {

// One row per Qt text the language file can replace. context and source must equal the strings Qt
// passes to translate() exactly, since the lookup compares them with strcmp, and number is the
// entry in section qtdialogs.
struct QtText {
    const char* context;
    int number;
    const char* source; // Qt's source text, also the English default
};

// text-table kQtTexts: qtdialogs
const QtText kQtTexts[] = {
    {"QPlatformTheme", 1, "OK"},
    {"QPlatformTheme", 2, "Save"},
    {"QPlatformTheme", 3, "Save All"},
    {"QPlatformTheme", 4, "Open"},
    {"QPlatformTheme", 5, "&Yes"},
    {"QPlatformTheme", 6, "Yes to &All"},
    {"QPlatformTheme", 7, "&No"},
    {"QPlatformTheme", 8, "N&o to All"},
    {"QPlatformTheme", 9, "Abort"},
    {"QPlatformTheme", 10, "Retry"},
    {"QPlatformTheme", 11, "Ignore"},
    {"QPlatformTheme", 12, "Close"},
    {"QPlatformTheme", 13, "Cancel"},
    {"QPlatformTheme", 14, "Discard"},
    {"QPlatformTheme", 15, "Help"},
    {"QPlatformTheme", 16, "Apply"},
    {"QPlatformTheme", 17, "Reset"},
    {"QPlatformTheme", 18, "Restore Defaults"},
    {"QFileDialog", 19, "Look in:"},
    {"QFileDialog", 20, "File &name:"},
    {"QFileDialog", 21, "Files of type:"},
    {"QFileDialog", 22, "Directory:"},
    {"QFileDialog", 23, "&Open"},
    {"QFileDialog", 24, "&Save"},
    {"QFileDialog", 25, "&Choose"},
    {"QFileDialog", 26, "All Files (*)"},
    {"QFileDialog", 27, "Back"},
    {"QFileDialog", 28, "Forward"},
    {"QFileDialog", 29, "Parent Directory"},
    {"QFileDialog", 30, "Create New Folder"},
    {"QFileDialog", 31, "List View"},
    {"QFileDialog", 32, "Detail View"},
    {"QFileDialog", 33, "&New Folder"},
    {"QFileDialog", 34, "&Rename"},
    {"QFileDialog", 35, "&Delete"},
    {"QFileDialog", 36, "Show &hidden files"},
    {"QFileSystemModel", 37, "Name"},
    {"QFileSystemModel", 38, "Size"},
    {"QFileSystemModel", 39, "Type"},
    {"QFileSystemModel", 40, "Date Modified"},
    {"QLineEdit", 41, "&Undo"},
    {"QLineEdit", 42, "&Redo"},
    {"QLineEdit", 43, "Cu&t"},
    {"QLineEdit", 44, "&Copy"},
    {"QLineEdit", 45, "&Paste"},
    {"QLineEdit", 46, "Delete"},
    {"QLineEdit", 47, "Select All"},
};

// Qt's file name of a language: qtbase_ru.qm, qtbase_ka.qm.
QString qtLanguageCode(const localisation::TLanguageConvertor& language) {
    // Every language that is not Georgian gets Qt's Russian files.
    return language.isGeorgian() ? QStringLiteral("ka") : QStringLiteral("ru");
}

} // namespace

// The section name ties texts_ to kQtTexts: each row's number is looked up in qtdialogs, with the
// row's source as the default.
LanguageFileTranslator::LanguageFileTranslator(const localisation::TLanguageConvertor& language)
    : texts_(language, QStringLiteral("qtdialogs")) {}

// Disambiguation and plural count are ignored, so a source text is answered the same way in every
// form. An empty result tells Qt this translator has no answer, and it goes on to the next
// installed translator or keeps its own text.
QString LanguageFileTranslator::translate(const char* context, const char* sourceText, const char*,
                                          int) const {
    if (!context || !sourceText)
        return {};
    // A linear scan over the table, which is small enough that an index would not pay.
    for (const QtText& entry : kQtTexts) {
        if (std::strcmp(entry.context, context) != 0 || std::strcmp(entry.source, sourceText) != 0)
            continue;
        // text-ids: kQtTexts
        const QString text = texts_.text(entry.number, entry.source);
        // The English default means no entry: Qt keeps its own text.
        return text == QLatin1String(entry.source) ? QString() : text;
    }
    // Qt texts missing from the table are left to the other translators.
    return {};
}

QtTranslations::QtTranslations(const localisation::TLanguageConvertor& language) : own_(language) {
    // Searched last installed first: Qt's files before the language file's few.
    QCoreApplication::installTranslator(&own_);
    // If loading fails, this local translator is destroyed at the end of the constructor, qt_
    // stays null and only own_ answers.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_") + qtLanguageCode(language),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        qt_ = std::move(qt);
    }
}

// The body runs before the members are destroyed, so both translators leave the application before
// own_ and qt_ are freed; qt_ is removed only when it was installed.
QtTranslations::~QtTranslations() {
    if (qt_)
        QCoreApplication::removeTranslator(qt_.get());
    QCoreApplication::removeTranslator(&own_);
}

} // namespace zendra::ui

// Texts, fonts and message boxes of the windows; see ui_texts.h.
#include "ui/ui_texts.h"

#include "localisation/language_convertor.h"

#include <QFontDatabase>
#include <QWidget>

namespace zendra::ui {

QString UiTexts::text(int number, const char* defaultText) const {
    // The default text is converted from UTF-8 and handed to the convertor as the fallback for
    // this object's section.
    return language_.GetText(section_, number, QString::fromUtf8(defaultText));
}

QString UiTexts::wide(int number, const char* defaultText) const {
    // This is the same as text(), but goes through GetWideText.
    return language_.GetWideText(section_, number, QString::fromUtf8(defaultText));
}

// The order of choice is: first the two named fonts from localisation if installed (name compared
// case-insensitively), then DejaVu Sans or Noto Sans Georgian among the families that support
// Georgian script, then the first such family. An empty string means no Georgian-capable font was
// found.
QString georgianFontFamily() {
    const QStringList families = QFontDatabase::families();
    for (const char* name :
         {localisation::kGeorgianFontName, localisation::kGeorgianUnicodeFontName}) {
        if (families.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            return QString::fromLatin1(name);
    }
    const QStringList georgian = QFontDatabase::families(QFontDatabase::Georgian);
    for (const QString& preferred :
         {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Georgian")}) {
        if (georgian.contains(preferred))
            return preferred;
    }
    return georgian.isEmpty() ? QString() : georgian.first();
}

void convertForm(QWidget* window, const localisation::TLanguageConvertor& language) {
    // Nothing changes for a null window, a non-Georgian language, or when no font is found, so the
    // window keeps its current font.
    if (!window || !language.isGeorgian())
        return;
    const QString family = georgianFontFamily();
    if (family.isEmpty())
        return;
    // Children inherit the font unless they set their own.
    QFont font = window->font();
    font.setFamily(family);
    window->setFont(font);
}

QMessageBox::StandardButton langMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) {
    // The box copies the parent's font, so it uses the same family that convertForm put on the
    // window.
    QMessageBox box(icon, caption, text, buttons, parent);
    if (parent)
        box.setFont(parent->font());
    // exec returns an int, which is cast back to the button that was pressed.
    return QMessageBox::StandardButton(box.exec());
}

bool confirm(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    // Only Ok counts as agreement. Cancel or any other way of closing the box gives false.
    return langMessageBox(parent, text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

} // namespace zendra::ui

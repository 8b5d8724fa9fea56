// Texts, fonts and message boxes of the windows; see ui_texts.h.
#include "ui/widgets/ui_texts.h"

#include "localisation/language_convertor.h"
#include "ui/widgets/keyboard_access.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QWidget>

namespace zendra::ui {

QString UiTexts::text(int number, const char* defaultText) const {
    return language_.GetText(section_, number, QString::fromUtf8(defaultText));
}

QString UiTexts::wide(int number, const char* defaultText) const {
    return language_.GetWideText(section_, number, QString::fromUtf8(defaultText));
}

QString georgianFontFamily() {
    // Only families that declare Georgian and map Mkhedruli at its Unicode
    // positions: a legacy 8-bit Georgian font would draw the Latin letters of
    // catalogue names as Georgian ones.
    const QStringList georgian = QFontDatabase::families(QFontDatabase::Georgian);
    const auto coversMkhedruli = [](const QString& family) {
        const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::Georgian);
        return raw.isValid() && QFontInfo(QFont(family)).family() == family &&
               raw.supportsCharacter(QChar(0x10D0)) && raw.supportsCharacter(QChar(0x10F0));
    };
    QStringList candidates{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans Georgian")};
    candidates += georgian;
    for (const QString& family : candidates) {
        if (georgian.contains(family) && coversMkhedruli(family))
            return family;
    }
    return QString();
}

void convertForm(QWidget* window, const localisation::TLanguageConvertor& language) {
    if (!window)
        return;
    // Mnemonics are picked when the window shows, after all its texts are set.
    prepareKeyboardAccess(window);
    if (!language.isGeorgian())
        return;
    const QString family = georgianFontFamily();
    if (family.isEmpty())
        return;
    // The Georgian family first, the window's own behind it: Qt falls back per
    // character, and children inherit the font unless they set their own.
    QFont font = window->font();
    QStringList families = font.families();
    if (families.isEmpty())
        families.append(font.family());
    families.removeAll(family);
    families.prepend(family);
    font.setFamilies(families);
    window->setFont(font);
}

QMessageBox::StandardButton langMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons, parent);
    if (parent)
        box.setFont(parent->font());
    return QMessageBox::StandardButton(box.exec());
}

bool confirm(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
    return langMessageBox(parent, text, caption, icon, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

} // namespace zendra::ui

// Texts and fonts of the windows: one section of the language file per window,
// the Georgian font switch every window applies to itself, and the message boxes
// of the system (icon, buttons, text and caption looked up by number).
//
// Threads: GUI thread only.
#pragma once
#include <QMessageBox>
#include <QString>

class QWidget;

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::ui {

class UiTexts {
public:
    UiTexts(const localisation::TLanguageConvertor& language, QString section)
        : language_(language), section_(std::move(section)) {}

    // Labels, buttons, menus, titles.
    QString text(int number, const char* defaultText) const;
    // Captions of check boxes, radio buttons, list items and UTF-16 built lines.
    QString wide(int number, const char* defaultText) const;

    const localisation::TLanguageConvertor& language() const { return language_; }
    const QString& section() const { return section_; }

private:
    const localisation::TLanguageConvertor& language_;
    QString section_;
};

// The font family put first for every control in Georgian mode: an installed
// Unicode font with Georgian letters (DejaVu Sans preferred); empty when none
// is found (the platform then falls back by itself).
QString georgianFontFamily();

// Translates a window: in Georgian mode gives it and every control in it a font
// that draws Georgian letters (Russian mode leaves the fonts alone); in both,
// picks the mnemonics and the Tab order whenever the window is shown
// (keyboard_access.h).
void convertForm(QWidget* window, const localisation::TLanguageConvertor& language);

// A message box of the system; returns the button that closed it.
QMessageBox::StandardButton langMessageBox(QWidget* parent, const QString& text,
                                           const QString& caption, QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// An OK/Cancel confirmation; true only for OK.
bool confirm(QWidget* parent, const QString& text, const QString& caption,
             QMessageBox::Icon icon = QMessageBox::Question);

} // namespace zendra::ui

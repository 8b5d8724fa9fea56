// Keyboard access of the windows: Alt+letter mnemonics chosen after a window's
// texts are set, and a Tab order that follows the layout.
//
// The texts come from the language file, which users may edit, so no mnemonic
// can be written into them by hand: a window's letters are picked here when it
// is shown. A "&" a text already has stays when no other text of its scope
// uses that letter; otherwise the first free letter of the text is taken
// (Cyrillic and Georgian letters work as well as Latin ones). A scope is one
// menu's items, or the buttons, labels with buddies, group boxes, tab titles
// and menu bar titles that one window shows at a time (each page of a stacked
// or tabbed widget is a scope of its own beside what surrounds it).
//
// Threads: GUI thread only.
#pragma once
#include <QKeySequence>
#include <QSet>
#include <QString>

class QAbstractButton;
class QGridLayout;
class QWidget;

namespace zendra::ui {

// The letter that Alt presses for this text (case-folded), or a null QChar.
QChar mnemonicOf(const QString& text);

// The text with its "&" markers removed ("&&" stays a single "&").
QString withoutMnemonic(const QString& text);

// The text with a mnemonic not in `taken` (its own if free, else the first free
// letter or digit), which is then added to `taken`. A text without a free
// letter comes back without a mnemonic; a lone "&" that marks no letter is
// doubled so that it shows as itself.
QString withMnemonic(const QString& text, QSet<QChar>& taken);

// Picks the mnemonics of every scope of the window. Safe to run again after
// texts changed: letters that are still unique stay where they are.
void assignMnemonics(QWidget* window);

// Chains the Tab order of the window's controls in the order of its layouts:
// boxes in their direction, grids row by row (column by column where
// setColumnTabOrder asked for it), forms row by row, splitters, tabs and
// stacks page by page.
void orderTabsByLayout(QWidget* window);

// For a grid of side-by-side columns: Tab walks down a column before the next.
void setColumnTabOrder(QGridLayout* grid);

// A key that clicks the button anywhere in its window while the button is shown
// and enabled (Ins for Add, Del for Delete, ...). Kept apart from the button's
// own shortcut, which holds its mnemonic.
void addShortcut(QAbstractButton* button, const QKeySequence& key);

// Runs assignMnemonics and orderTabsByLayout each time the window is shown.
void prepareKeyboardAccess(QWidget* window);

} // namespace zendra::ui

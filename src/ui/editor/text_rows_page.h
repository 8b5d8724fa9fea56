// The frame of the pages whose records are text rows each printed in a font
// size (shop names, ingredients, special messages): the number, the rows with
// their font size boxes, the font size rule ("Font sise not selected") and
// settings mode, where only the font sizes (and a page's row length) are
// enabled and "Save Settings" writes them.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/record_page.h"

#include <QList>

class QLineEdit;
class QComboBox;
class QGridLayout;

namespace zendra::ui {

class TextRowsPage : public RecordPage {
    Q_OBJECT
public:
    QLineEdit* row(int n) const { return rows_.at(n - 1); }
    QComboBox* fontBox(int n) const { return fonts_.at(n - 1); }
    // Settings mode: rows read-only, Add/Save/Delete do nothing.
    void setSettingsMode(bool on) override;

protected:
    // `firstRowLength` and `rowLength` are the typing limits of row 1 and of
    // the others.
    TextRowsPage(catalogue::TDM1& dm, catalogue::ReferenceTable table, RecordPageMessages messages,
                 int rowCount, int firstRowLength, int rowLength, QWidget* parent);

    void showRow(const catalogue::ReferenceRow* row) override;
    // The rows' texts, nullopt (message shown) when a row has no font size.
    std::optional<QVariantList> rowTexts();
    bool allRowsEmpty() const;
    // Font codes of the rows as the boxes show them.
    QList<int> fontCodes() const;
    void showFontCodes(const QList<int>& codes);

    QGridLayout* grid_ = nullptr;
    QLineEdit* number_ = nullptr;
    bool settingsMode_ = false;

private:
    QList<QLineEdit*> rows_;
    QList<QComboBox*> fonts_;
    int firstRowLength_;
    int rowLength_;
};

} // namespace zendra::ui

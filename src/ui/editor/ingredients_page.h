// The Ingredients page: fifteen text rows with their font sizes (settings key
// INGRIDIENT) and the ingredient row length.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/text_rows_page.h"

class QSpinBox;

namespace zendra::ui {

class IngredientsPage : public TextRowsPage {
    Q_OBJECT
public:
    IngredientsPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    bool saveSettings() override;
    QSpinBox* rowLengthField() const { return rowLength_; }
    // Edits the PLU's own ingredient lines and their fonts (key PLU/INGRIDIENT).
    void editPluTexts(qint64 plu);

protected:
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    void stored(bool adding) override;

private:
    QSpinBox* rowLength_ = nullptr;
    bool pluTexts_ = false;
};

} // namespace zendra::ui

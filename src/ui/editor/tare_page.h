// The Tare page: the tare number (read-only), its name (up to 14 characters)
// and its weight in grams, a whole number.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/record_page.h"

class QLineEdit;

namespace zendra::ui {

class TarePage : public RecordPage {
    Q_OBJECT
public:
    TarePage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return name_; }
    QLineEdit* weightField() const { return weight_; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;

private:
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* weight_ = nullptr;
};

} // namespace zendra::ui

// TFHiSetup: the HI-700 labeller settings kept in key Markirator: per goods kind
// (piece, weighed) the barcode layout and the three label template files, and
// whether templates come from the PLU. Texts from the labeller settings' section.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFHiSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFHiSetup(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // Page 0 piece goods, page 1 weighed goods.
    QComboBox* barcode(int page) const { return barcodes_.at(std::size_t(page)); }
    // Template field 0 PLU, 1 first-level total, 2 second-level total.
    QLineEdit* templateFile(int page, int level) const {
        return templates_.at(std::size_t(page)).at(std::size_t(level));
    }
    QCheckBox* fromPlu() const { return fromPlu_; }

    void Ok();

private:
    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::array<QComboBox*, 2> barcodes_{};
    std::array<std::array<QLineEdit*, 3>, 2> templates_{};
    QCheckBox* fromPlu_ = nullptr;
};

} // namespace zendra::ui

// The PLU page's HI-700 fields: the amount per box by weight or by count, the
// pause between boxes, the receipt copies, the barcode format and the boxes per
// pallet, with the two checks the page's Save makes on them.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/widgets/ui_texts.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace zendra::ui {

class PluHi700Panel : public QWidget {
    Q_OBJECT
public:
    PluHi700Panel(const UiTexts& texts, QWidget* parent = nullptr);
    void load(const catalogue::PluPageRecord& record);

    // The pause and the boxes per pallet are whole numbers, and so are the
    // receipt copies when given (empty or "0" is copiesMissing()).
    bool numbersValid() const;
    // Receipt copies empty or "0": the field becomes 1 and true is returned.
    bool fixMissingCopies();
    // The amount per box is a number.
    bool amountValid() const;
    // Call after the checks above passed.
    void store(catalogue::PluPageRecord& record) const;

    QLineEdit* amount() const { return amount_; }
    QLineEdit* pause() const { return pause_; }
    QLineEdit* copies() const { return copies_; }
    QLineEdit* boxesPerPallet() const { return boxesPerPallet_; }
    QRadioButton* byCount() const { return byCount_; }
    QComboBox* barcodeFormat() const { return barcodeFormat_; }

    // The HI-700 barcode layouts are stored from 3 on; below 2 the HI-700
    // settings' format is used.
    static constexpr int kFirstBarcodeCode = 3;
    static constexpr int kBarcodeCodes = 17;

private:
    QRadioButton* byWeight_ = nullptr;
    QRadioButton* byCount_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* pause_ = nullptr;
    QLineEdit* copies_ = nullptr;
    QComboBox* barcodeFormat_ = nullptr;
    QLineEdit* boxesPerPallet_ = nullptr;
};

} // namespace zendra::ui

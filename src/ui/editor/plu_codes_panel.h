// The PLU page's formats: the scale and packer label formats, the barcode
// formats for scales and labellers and the four multi-barcodes (type and data).
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/widgets/ui_texts.h"

#include <QWidget>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace zendra::ui {

// The barcode format lists of scales and labellers in the window's language:
// their entries that are words rather than layouts are looked up.
QStringList scaleBarcodeFormatNames(const UiTexts& texts);
QStringList labellerBarcodeFormatNames(const UiTexts& texts);

class PluCodesPanel : public QWidget {
    Q_OBJECT
public:
    PluCodesPanel(const UiTexts& texts, QWidget* parent = nullptr);
    void load(const catalogue::PluPageRecord& record);
    void store(catalogue::PluPageRecord& record) const;

    QComboBox* multiType(int index) const { return multiTypes_[std::size_t(index)]; }
    QLineEdit* multiData(int index) const { return multiData_[std::size_t(index)]; }

    static constexpr int kMultiDataLength = 48;

private:
    QComboBox* labelFormat_ = nullptr;
    QComboBox* packLabelFormat_ = nullptr;
    QComboBox* barcodeFormat_ = nullptr;
    QComboBox* labellerBarcodeFormat_ = nullptr;
    std::array<QComboBox*, 4> multiTypes_{};
    std::array<QLineEdit*, 4> multiData_{};
    std::array<QPushButton*, 4> composers_{};
};

} // namespace zendra::ui

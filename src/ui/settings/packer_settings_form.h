// TFPackOpt: the packer channel's settings (key Packer): FTP account, ingredient
// layout, label format and width, the two barcode layouts and the options.
// Label width and name clipping are shared with the labellers.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFPackOpt : public QDialog {
    Q_OBJECT
public:
    explicit TFPackOpt(catalogue::TDM1& dm, QWidget* parent = nullptr);

    QLineEdit* userName() const { return userName_; }
    QLineEdit* password() const { return password_; }
    QLineEdit* ingredientsLength() const { return ingredientsLength_; }
    QComboBox* fontSize() const { return fontSize_; }
    QComboBox* labelFormat() const { return labelFormat_; }
    QComboBox* labelWidth() const { return labelWidth_; }
    QComboBox* barcode() const { return barcode_; }
    QComboBox* secondBarcode() const { return secondBarcode_; }

    // Checks, stores and closes; stays open after a failure.
    void Ok();

private:
    QComboBox* barcodeList(int noBarcodeNumber);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* ingredientsLength_ = nullptr;
    QComboBox* fontSize_ = nullptr;
    QComboBox* labelFormat_ = nullptr;
    QComboBox* labelWidth_ = nullptr;
    QComboBox* barcode_ = nullptr;
    QComboBox* secondBarcode_ = nullptr;
    QCheckBox* clipName_ = nullptr;
    QCheckBox* centred_ = nullptr;
    QCheckBox* rezero_ = nullptr;
    QCheckBox* formatFromPlu_ = nullptr;
    QCheckBox* specMessages_ = nullptr;
};

} // namespace zendra::ui

// TfrmScaleOper: the properties of one scale operator (name, masked password,
// PLU range). OK writes the operator; a new one gets the next free identifier,
// and none is added above 9994.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/operations/scale_operators.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TfrmScaleOper : public QDialog {
    Q_OBJECT
public:
    // `existing` empty: a new operator.
    TfrmScaleOper(catalogue::TDM1& dm, std::optional<catalogue::ScaleOperator> existing,
                  QWidget* parent = nullptr);

    // Writes the operator; closes on success or when no more may be added.
    void OkCommand();
    QLineEdit* nameField() const { return name_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* firstPluField() const { return firstPlu_; }
    QLineEdit* lastPluField() const { return lastPlu_; }
    QPushButton* okButton() const { return ok_; }

private:
    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::optional<catalogue::ScaleOperator> existing_;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* firstPlu_ = nullptr;
    QLineEdit* lastPlu_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace zendra::ui

// TFMarkOpt: the labeller channel's settings (key Markirator) and the labeller
// fonts of the ingredient rows and name rows. Row fonts go in threes (rows 1, 4,
// 7, 10, 13 share one, and so on) and take effect in memory at once; they are
// written with their own keys. Label width and name clipping are shared with
// the packers.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFMarkOpt : public QDialog {
    Q_OBJECT
public:
    explicit TFMarkOpt(catalogue::TDM1& dm, QWidget* parent = nullptr);

    QComboBox* labelFormat() const { return labelFormat_; }
    QSpinBox* spacing() const { return spacing_; }
    QComboBox* beltSpeed() const { return beltSpeed_; }
    QComboBox* labelWidth() const { return labelWidth_; }
    QLineEdit* ingredientsLength() const { return ingredientsLength_; }
    QComboBox* printSpeed() const { return printSpeed_; }
    QComboBox* rowFont(int row) const { return rowFonts_.at(std::size_t(row - 1)); }
    QComboBox* nameRowFont(int row) const { return nameRowFonts_.at(std::size_t(row - 1)); }
    QRadioButton* autoRestart() const { return autoRestart_; }
    QSpinBox* restartDelay() const { return restartDelay_; }

    void Ok();

private:
    QComboBox* fontList(int stored);
    void rowFontChosen(int row, int entry);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QComboBox* labelFormat_ = nullptr;
    QSpinBox* spacing_ = nullptr;
    QComboBox* beltSpeed_ = nullptr;
    QComboBox* labelWidth_ = nullptr;
    QLineEdit* ingredientsLength_ = nullptr;
    QComboBox* printSpeed_ = nullptr;
    QCheckBox* clipName_ = nullptr;
    QCheckBox* centred_ = nullptr;
    std::array<QComboBox*, 15> rowFonts_{};
    std::array<QComboBox*, 3> nameRowFonts_{};
    QRadioButton* manualRestart_ = nullptr;
    QRadioButton* autoRestart_ = nullptr;
    QSpinBox* restartDelay_ = nullptr;
};

} // namespace zendra::ui

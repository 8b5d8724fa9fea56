// The PLU page's further properties: weight limits, percent tare and glaze,
// the labeller / block upload / delete-at-branches check boxes, the ten picture
// numbers and the keyboard layout button.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/widgets/ui_texts.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace zendra::ui {

class PluExtrasPanel : public QWidget {
    Q_OBJECT
public:
    PluExtrasPanel(const UiTexts& texts, QWidget* parent = nullptr);
    void load(const catalogue::PluPageRecord& record);
    // False when a limit, the percent tare or the glaze is not a number.
    bool numbersValid() const;
    // Call after numbersValid().
    void store(catalogue::PluPageRecord& record) const;
    // "Upload picture #" of the PLU status.
    void setPicturesEnabled(bool enabled);

    QLineEdit* field(const QString& name) const;
    QSpinBox* picture(int slot) const { return pictures_[std::size_t(slot)]; }

    static constexpr int kPercentTareLength = 5;

Q_SIGNALS:
    // "Keyboard layout": the page opens the window, which needs the data module.
    void keyboardLayoutRequested();

private:
    QLineEdit* addNumber(const char* name, const QString& label, QFormLayout* form);

    QList<QLineEdit*> numbers_;
    QCheckBox* uploadToLabeller_ = nullptr;
    QCheckBox* blockLoad_ = nullptr;
    QCheckBox* deletedAtBranches_ = nullptr;
    std::array<QSpinBox*, 10> pictures_{};
};

} // namespace zendra::ui

// The PLU page of the reference editor: the PLU's fields (dates and tare as the
// field flags allow), the Save checks in their order and the warning on closing
// a PLU without sell-by and use-by periods.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/options_form.h"

#include <array>
#include <optional>

class QCheckBox;
class QFormLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zendra::ui {

class PluPage : public OptionsPageWidget {
    Q_OBJECT
public:
    PluPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void showObject(qint64 object) override;
    void previous() override;
    void next() override;
    void add() override;
    bool save() override;
    void remove() override;
    bool mayClose() override;

    QLineEdit* field(const QString& name) const;
    std::optional<qint64> currentNumber() const { return current_; }

private:
    void showRecord(const catalogue::PluPageRecord& record);
    void applyFieldFlags();
    std::optional<catalogue::PluPageRecord> checkedFields();
    void message(int number, const char* text, int captionNumber, const char* caption,
                 QMessageBox::Icon icon);
    QLineEdit* addField(const QString& name, int number, const char* label, int maxLength = 0);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::optional<qint64> current_;
    catalogue::PluPageRecord record_;
    QMap<QString, QLineEdit*> fields_;
    QComboBox* priceBase_ = nullptr;
    QComboBox* goodsType_ = nullptr;
    QComboBox* labelFormat_ = nullptr;
    QCheckBox* uploadToLabeller_ = nullptr;
    QCheckBox* blockLoad_ = nullptr;
    QPushButton* approved_ = nullptr;
    QFormLayout* form_ = nullptr;
};

} // namespace zendra::ui

// The PLU page of the reference editor: the PLU's own fields (dates and tare as
// the field flags allow, the name rows with their font sizes), with the formats,
// further properties and HI-700 fields in panels of their own; the Save checks
// in their order, Add of a new PLU made from the fields, and the warning on
// closing a PLU without sell-by and use-by periods.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/editor/reference_editor.h"

#include <array>
#include <optional>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace zendra::ui {

class PluCodesPanel;
class PluExtrasPanel;
class PluHi700Panel;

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
    QComboBox* goodsType() const { return goodsType_; }
    QComboBox* nameFontSize(int row) const { return nameFonts_[std::size_t(row)]; }
    PluCodesPanel* codes() const { return codes_; }
    PluExtrasPanel* extras() const { return extras_; }
    PluHi700Panel* hi700() const { return hi700_; }
    std::optional<qint64> currentNumber() const { return current_; }

private:
    enum class Purpose { Save, Add };
    void showRecord(const catalogue::PluPageRecord& record);
    void clearFields();
    void applyFieldFlags();
    void showPriceBaseFor(int goodsType);
    // The page's fields checked in the order of Save; nullopt after the message
    // was shown. Add takes a new number, so the checks of the number are skipped.
    std::optional<catalogue::PluPageRecord> checkedFields(Purpose purpose);
    void message(int number, const char* text, int captionNumber, const char* caption,
                 QMessageBox::Icon icon);
    // maxLength: what may be typed (0: no limit); a longer stored text is shown whole.
    QLineEdit* addField(const QString& name, int number, const char* label, int maxLength = 0);
    void showText(const QString& name, const QString& text);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::optional<qint64> current_;
    catalogue::PluPageRecord record_;
    QMap<QString, QLineEdit*> fields_;
    QMap<QString, int> typingLimits_;
    std::array<QComboBox*, 4> nameFonts_{};
    QComboBox* priceBase_ = nullptr;
    QComboBox* goodsType_ = nullptr;
    QPushButton* approved_ = nullptr;
    QFormLayout* form_ = nullptr;
    PluCodesPanel* codes_ = nullptr;
    PluExtrasPanel* extras_ = nullptr;
    PluHi700Panel* hi700_ = nullptr;
};

} // namespace zendra::ui

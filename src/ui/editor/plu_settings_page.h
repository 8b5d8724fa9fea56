// The PLU settings page of settings mode: the common PLU properties kept in the
// settings store (key PLU): default barcode format and prefix, label width and
// the name layout switches, sort orders, name font sizes, the name row
// separator, the default EAN-128 texts and report reading after scheduled
// uploads. "Save Settings" checks and writes them.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/reference_editor.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;

namespace zendra::ui {

class PluSettingsPage : public OptionsPageWidget {
    Q_OBJECT
public:
    PluSettingsPage(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // A settings page has no records.
    void showObject(qint64) override {}
    void previous() override {}
    void next() override {}
    void add() override {}
    bool save() override { return false; }
    void remove() override {}
    bool saveSettings() override;

    QLineEdit* prefixField() const { return prefix_; }
    QComboBox* labelWidthBox() const { return labelWidth_; }
    QCheckBox* autoCommodityBox() const { return autoCommodity_; }
    QCheckBox* clippingBox() const { return clipping_; }
    QCheckBox* separatorBox() const { return separatorOn_; }
    QLineEdit* separatorField() const { return separator_; }
    QComboBox* nameFontBox(int n) const { return nameFonts_.at(n - 1); }
    QLineEdit* ean128Field() const { return ean128_; }
    QLineEdit* totalEan128Field() const { return totalEan128_; }

private:
    void applyAutoCommodity();
    QPushButton* composeButton(QLineEdit* field, const QString& name);
    void openStatuses();
    void error(int number, const char* text);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QComboBox* barcodeFormat_ = nullptr;
    QLineEdit* prefix_ = nullptr;
    QLabel* labelWidthLabel_ = nullptr;
    QComboBox* labelWidth_ = nullptr;
    QCheckBox* autoProp_ = nullptr;
    QCheckBox* autoCommodity_ = nullptr;
    QCheckBox* clipping_ = nullptr;
    QCheckBox* longBarcode_ = nullptr;
    QComboBox* reportOrder_ = nullptr;
    QComboBox* treeOrder_ = nullptr;
    QList<QComboBox*> nameFonts_;
    QCheckBox* separatorOn_ = nullptr;
    QLineEdit* separator_ = nullptr;
    QLineEdit* ean128_ = nullptr;
    QLineEdit* totalEan128_ = nullptr;
    QCheckBox* reportAfterUpload_ = nullptr;
    QCheckBox* transReportAfterUpload_ = nullptr;
    QPushButton* composeEan128_ = nullptr;
    QPushButton* composeTotalEan128_ = nullptr;
    QPushButton* statuses_ = nullptr;
};

// The name row separator's code from its two hexadecimal digits; 3 when the
// text is not a code or is 0.
int separatorCode(const QString& text);

} // namespace zendra::ui

// The Scrollmessages page: three text rows, each with its appearance and speed
// (settings key SCROLLMESSAGE, also written by "Save Settings"), and "Bind to
// scales" for the shown message.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/record_page.h"

#include <QList>

class QComboBox;
class QLineEdit;

namespace zendra::ui {

class ScrollMessagesPage : public RecordPage {
    Q_OBJECT
public:
    ScrollMessagesPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    bool saveSettings() override;
    void setSettingsMode(bool on) override;
    void bindToScales();

    QLineEdit* row(int n) const { return rows_.at(n - 1); }
    QComboBox* appearanceBox(int n) const { return appearances_.at(n - 1); }
    QComboBox* speedBox(int n) const { return speeds_.at(n - 1); }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    void stored(bool adding) override;
    bool deleteRow(const QVariant& key) override;

private:
    QLineEdit* number_ = nullptr;
    QList<QLineEdit*> rows_;
    QList<QComboBox*> appearances_;
    QList<QComboBox*> speeds_;
};

} // namespace zendra::ui

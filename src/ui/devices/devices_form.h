// TFScales: the device list ("Active devices"). Adds, changes and deletes
// devices, purges the PLU file of the selected device, clears every busy mark
// and the labeller marks. The grid's current row is the selected device; its
// number and type are handed to the engine's clear-PLU job.
//
// Threads: GUI thread only.
#pragma once
#include "ui/devices/selected_device.h"
#include "ui/widgets/ui_texts.h"

#include "catalogue/operations/devices.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

struct DevicesFormHooks {
    // Purge PLU confirmed: the main window starts the clear-PLU job.
    std::function<void()> purgePlu;
    // The window closed (the main window refills its property list).
    std::function<void()> closed;
};

class TFScales : public QDialog {
    Q_OBJECT
public:
    TFScales(catalogue::TDM1& dm, SelectedDevice& selected, DevicesFormHooks hooks = {},
             QWidget* parent = nullptr);

    void Add();
    void Save();
    void Delete();
    void PurgePlu();
    void Unblock();
    void ResetMarkiratorFlag();
    // Re-reads the list, keeping the current device when it is still there.
    void Reread();
    // Shows the grid's current row in the fields.
    void ShowCurrentRow();

    // The type code of the type list: no choice or one above 14 gives 0.
    int chosenType() const;
    bool headWidthShown() const;

    QLineEdit* ipBox(int index) const { return ip_[index]; }
    QComboBox* typeList() const { return type_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* headWidthList() const { return headWidth_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& name) const;
    const QList<catalogue::DeviceRecord>& devices() const { return devices_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The four boxes as an IP text, or nothing after the error box.
    std::optional<QString> checkedIp();
    std::optional<catalogue::DeviceRecord> currentDevice() const;
    void showHeadWidth(bool shown);
    void selectNumber(int number);

    catalogue::TDM1& dm_;
    SelectedDevice& selected_;
    DevicesFormHooks hooks_;
    UiTexts texts_;
    bool refreshHeld_ = false;
    QList<catalogue::DeviceRecord> devices_;
    QLineEdit* ip_[4] = {};
    QComboBox* type_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* headWidthLabel_ = nullptr;
    QComboBox* headWidth_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

} // namespace zendra::ui

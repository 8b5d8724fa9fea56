// The main window's commands that open the device windows: the device list, the
// binding dialog of a group, the upload configuration, the upload object kinds
// and the monitoring window. See tree_form.h.
#include "ui/main/tree_form.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"
#include "ui/devices/devices_form.h"
#include "ui/devices/monitor_form.h"
#include "ui/devices/upload_config_dialog.h"
#include "ui/devices/upload_objects_dialog.h"
#include "ui/main/notification_panel.h"

#include <QAction>

namespace zendra::ui {

void TTreeForm::connectDeviceWindows() {
    // Each entry ties an action name to the command it runs; the loop enables and connects every
    // one.
    const std::pair<const char*, void (TTreeForm::*)()> commands[] = {
        {"devices", &TTreeForm::OpenDevices},
        {"monitoring", &TTreeForm::OpenMonitoring},
        {"loadingConfiguration", &TTreeForm::OpenUploadConfiguration},
        {"objects", &TTreeForm::OpenUploadObjects},
        {"bindPlu", &TTreeForm::BindGroup},
    };
    for (const auto& [name, slot] : commands) {
        QAction* command = action(QString::fromLatin1(name));
        command->setEnabled(true);
        connect(command, &QAction::triggered, this, slot);
    }
    // Enabled at group level for administrators only (onSelectionChanged).
    action(QStringLiteral("bindPlu"))->setEnabled(false);
}

void TTreeForm::OpenDevices() {
    // A visible monitoring window is closed before the modal device list opens.
    if (monitor_ && monitor_->isVisible())
        monitor_->close();
    DevicesFormHooks hooks;
    // The device list's purge hook starts a user job on the panel and asks the engine to clear
    // PLUs. Its close hook refreshes the properties, since device bindings may have changed.
    hooks.purgePlu = [this] {
        panel_->beginUserJob();
        if (engine_)
            engine_->engine().RequestClearPLU();
    };
    hooks.closed = [this] { RefreshProperties(); };
    TFScales devices(dm_, selectedDevice_, hooks, this);
    devices.exec();
}

void TTreeForm::OpenMonitoring() {
    // The monitoring window is created once, owned by this window and kept. Later opens show it
    // again or raise it when already visible.
    if (!monitor_)
        monitor_ = new TFMonitor(dm_, options_.monitor, this);
    if (monitor_->isVisible()) {
        monitor_->raise();
        return;
    }
    monitor_->show();
}

void TTreeForm::OpenUploadConfiguration() {
    TFUpldConf configuration(dm_, dm_.currentUser().number, this);
    configuration.exec();
}

void TTreeForm::OpenUploadObjects() {
    TFSendFile objects(dm_, this);
    objects.exec();
}

void TTreeForm::BindGroup() {
    // The checks repeat the action's enabling rules, so a call from anywhere else does nothing
    // outside group level or for a non-administrator. The group node's caption is passed to the
    // dialog.
    if (selection_.level != TreeLevel::Group || !dm_.currentUser().administrator)
        return;
    QTreeWidgetItem* item = tree_->currentItem();
    TFSelWaag binding(dm_, catalogue::BindingKind::Group, selection_.group,
                      item ? item->text(0) : QString(), this);
    binding.exec();
    RefreshProperties();
}

std::optional<int> TTreeForm::selectedDeviceNumber() const {
    return selectedDevice_.number();
}

} // namespace zendra::ui

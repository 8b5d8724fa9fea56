// The notification list of the main window; see notification_panel.h.
#include "ui/main/notification_panel.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

namespace zendra::ui {

// The widgets are made first and the handler last, since the handler is handed this panel as its
// view and the clock member as its clock.
NotificationPanel::NotificationPanel(const localisation::TLanguageConvertor& language,
                                     core::NotificationHandlerHooks hooks, QWidget* parent)
    : QWidget(parent) {
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("notifications"));
    progress_ = new QProgressBar(this);
    // No percentage text is drawn, and the bar starts empty at 0 of 100 until setProgressMaximum
    // gives it a job's range.
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(14);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    devices_ = new QLabel(this);
    devices_->setObjectName(QStringLiteral("deviceProgress"));
    devices_->setVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(list_);
    layout->addWidget(progress_);
    layout->addWidget(devices_);
    handler_ =
        std::make_unique<core::NotificationHandler>(language, *this, std::move(hooks), clock_);
}

NotificationPanel::~NotificationPanel() = default;

void NotificationPanel::handle(const platform::Notification& notification) {
    handler_->handle(notification);
}

QStringList NotificationPanel::lines() const {
    QStringList result;
    for (int row = 0; row < list_->count(); ++row)
        result << list_->item(row)->text();
    return result;
}

// Each new line becomes the current row and is scrolled into view, so the list keeps following the
// newest notification.
void NotificationPanel::addLine(const QString& line) {
    list_->addItem(line);
    list_->setCurrentRow(list_->count() - 1);
    list_->scrollToBottom();
}

void NotificationPanel::clearLines() {
    list_->clear();
}

void NotificationPanel::setDeviceProgress(std::uint32_t device, std::uint32_t position,
                                          std::uint32_t maximum) {
    // A device number already present overwrites its earlier position and maximum instead of
    // adding a second entry.
    deviceLists_[device] = {position, maximum};
    showDeviceProgress();
}

void NotificationPanel::deviceEnded(std::uint32_t device) {
    // Only the removal of a known device refreshes the label; ending an unknown or already ended
    // device does nothing.
    if (deviceLists_.erase(device) != 0)
        showDeviceProgress();
}

void NotificationPanel::showDeviceProgress() {
    // Only worth a line when lists of several devices run at once.
    QStringList parts;
    for (const auto& [device, list] : deviceLists_)
        parts << QStringLiteral("#%1: %2/%3").arg(device).arg(list.first).arg(list.second);
    devices_->setText(parts.join(QStringLiteral("   ")));
    // With one device the text is still set but the label stays hidden; the map orders devices by
    // number, e.g. "#2: 5/10   #7: 1/3".
    devices_->setVisible(parts.size() > 1);
}

void NotificationPanel::setProgressMaximum(std::uint32_t maximum) {
    // QProgressBar takes int, so a maximum above INT32_MAX is cut to it; every new maximum also
    // puts the position back to 0.
    progress_->setRange(0, int(std::min<std::uint32_t>(maximum, INT32_MAX)));
    progress_->setValue(0);
}

void NotificationPanel::setProgressPosition(std::uint32_t position) {
    // Positions beyond the current maximum are held at it: with a maximum of 100, position 150
    // shows as 100.
    progress_->setValue(
        int(std::min<std::uint32_t>(position, std::uint32_t(progress_->maximum()))));
}

void GuiNotificationSink::post(const platform::Notification& notification) {
    if (!panel_)
        return;
    // The panel pointer is checked before queueing and again when the queued call runs on the
    // panel's thread, since the panel may be gone by then; the notification is captured by value.
    QMetaObject::invokeMethod(
        panel_.data(),
        [panel = panel_, notification] {
            if (panel)
                panel->handle(notification);
        },
        Qt::QueuedConnection);
}

} // namespace zendra::ui

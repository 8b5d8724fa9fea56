// The main window's notification list with its progress bar. It shows the lines
// the core notification handler makes of the engine's, the jobs' and the
// import's notifications, and passes on what the window itself must change
// (job commands, "Interrupt", the "PLU: " status panel).
//
// Threads: GUI thread only; worker threads reach handle() through
// GuiNotificationSink, which queues each notification to this thread.
#pragma once
#include "core/notification_handler.h"
#include "platform/notifications.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <utility>

class QLabel;
class QListWidget;
class QProgressBar;

namespace zendra::ui {

class NotificationPanel : public QWidget, public core::NotificationView {
    Q_OBJECT
public:
    NotificationPanel(const localisation::TLanguageConvertor& language,
                      core::NotificationHandlerHooks hooks, QWidget* parent = nullptr);
    ~NotificationPanel() override;

    void handle(const platform::Notification& notification);
    // The user asked for a report download: fresh list, outcome flag set.
    void beginUserJob() { handler_->beginUserJob(); }
    const core::NotificationHandler& handler() const { return *handler_; }

    QListWidget* list() const { return list_; }
    QProgressBar* progress() const { return progress_; }
    // The line of the devices whose lists are being sent, while there are several.
    QLabel* deviceProgress() const { return devices_; }
    QStringList lines() const;

    // core::NotificationView
    void addLine(const QString& line) override;
    void clearLines() override;
    void setJobCommandsEnabled(bool enabled) override { Q_EMIT jobCommandsEnabled(enabled); }
    void setProgressMaximum(std::uint32_t maximum) override;
    void setProgressPosition(std::uint32_t position) override;
    void showCurrentRecord(std::uint32_t key) override { Q_EMIT currentRecord(key); }
    void setDeviceProgress(std::uint32_t device, std::uint32_t position,
                           std::uint32_t maximum) override;
    void deviceEnded(std::uint32_t device) override;
    void setInterruptVisible(bool visible) override { Q_EMIT interruptVisible(visible); }

Q_SIGNALS:
    void jobCommandsEnabled(bool enabled);
    void currentRecord(quint32 key);
    void interruptVisible(bool visible);

private:
    void showDeviceProgress();

    core::SystemClock clock_;
    QListWidget* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* devices_ = nullptr;
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>
        deviceLists_; // position, maximum
    std::unique_ptr<core::NotificationHandler> handler_;
};

// Where the engine, the jobs, the import and the e-mail clients post: each
// notification is queued to the panel's thread. Posting never waits.
class GuiNotificationSink : public platform::NotificationSink {
public:
    explicit GuiNotificationSink(NotificationPanel& panel) : panel_(&panel) {}
    void post(const platform::Notification& notification) override;

private:
    QPointer<NotificationPanel> panel_;
};

} // namespace zendra::ui

// TFMonitor: the monitoring window, a tool window on top of the others with one
// TFDevicePanel per device. From its show to its close a TTCPMonitor polls the
// devices and the panels follow its notifications. Closing hides the window at
// once; the polling thread ends after the group in progress and is then
// released (the window's destructor waits for it).
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include "platform/notification_queue.h"
#include "supervision/device_monitor.h"

#include <QWidget>
#include <memory>
#include <vector>

class QGroupBox;
class QScrollArea;
class QVBoxLayout;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFDevicePanel;

struct MonitorWindowHeights {
    int scrollBox = 0;
    int groupBox = 0;
    int window = 0;
};
// The window sizing rule: sized to the panels when they fit within the main
// window's height, else as high as the main window.
MonitorWindowHeights monitorWindowHeights(int panels, int mainWindowHeight);

struct MonitorFormOptions {
    // The echo test; the ICMP one when null.
    std::shared_ptr<supervision::EchoTest> echo;
    // Where the polling reads the catalogue; the data module's database when empty.
    supervision::MonitorDeviceSourceFactory source;
    // Tests watch the polling through these.
    std::function<void(const QList<int>&)> groupDone;
};

class TFMonitor : public QWidget {
    Q_OBJECT
public:
    TFMonitor(catalogue::TDM1& dm, MonitorFormOptions options = {}, QWidget* parent = nullptr);
    ~TFMonitor() override;

    QList<TFDevicePanel*> panels() const { return panels_; }
    // A polling thread exists (running, or ending after its group).
    bool monitorRunning() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool buildPanels();
    void destroyPanels();
    void startMonitor();
    void stopMonitor();
    void releaseEndedMonitors();
    void applyHeights();

    catalogue::TDM1& dm_;
    MonitorFormOptions options_;
    UiTexts texts_;
    platform::QueuedNotificationSink* sink_ = nullptr; // child: outlives the monitors
    std::shared_ptr<supervision::EchoTest> echo_;
    std::unique_ptr<supervision::TTCPMonitor> monitor_;
    std::vector<std::unique_ptr<supervision::TTCPMonitor>> ending_;
    QGroupBox* group_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* panelBox_ = nullptr;
    QVBoxLayout* panelLayout_ = nullptr;
    QList<TFDevicePanel*> panels_;
};

} // namespace zendra::ui

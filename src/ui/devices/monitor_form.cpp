// The monitoring window; see monitor_form.h.
#include "ui/devices/monitor_form.h"

#include "catalogue/monitor_device_source.h"
#include "catalogue/tdm1.h"
#include "ui/devices/device_panel.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace zendra::ui {
namespace {

constexpr int kMargin = 16; // window to group box, and group box to scroll box
// The fixed window width; the group box width and the right limit for the heading labels both
// derive from it.
constexpr int kWidth = 450;

} // namespace

// The scroll box is each panel's height plus 5, the group box adds 32 and the window another 32.
MonitorWindowHeights monitorWindowHeights(int panels, int mainWindowHeight) {
    MonitorWindowHeights heights;
    const int scroll = panels * TFDevicePanel::kHeight + 5;
    // The test adds both 32s, so it asks whether the whole window fits. Otherwise the main height
    // is taken and the boxes shrink from it: 600 gives a window of 600, a group box of 568 and a
    // scroll box of 536.
    if (scroll + 64 <= mainWindowHeight) {
        heights.scrollBox = scroll;
        heights.groupBox = scroll + 32;
        heights.window = heights.groupBox + 32;
    } else {
        heights.window = mainWindowHeight;
        heights.groupBox = mainWindowHeight - 32;
        heights.scrollBox = heights.groupBox - 32;
    }
    return heights;
}

TFMonitor::TFMonitor(catalogue::TDM1& dm, MonitorFormOptions options, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), dm_(dm), options_(std::move(options)),
      texts_(dm.texts(), QStringLiteral("monitor")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Monitoring"));
    // Closing only hides the window and leaves the object alive, so a later show builds the panels
    // again and starts a new monitor.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A tool window, not a dialog: Esc closes it as it would a dialog.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);
    echo_ = options_.echo ? options_.echo : std::make_shared<supervision::IcmpEchoTest>();
    // The monitor reports through this sink, a child of the window. The handler passes only
    // UM_MONITOR messages on, to every current panel, so after panels_ is cleared a late message
    // reaches nobody.
    sink_ = new platform::QueuedNotificationSink(this);
    connect(sink_, &platform::QueuedNotificationSink::notified, this,
            [this](const platform::Notification& notification) {
                if (notification.message != platform::UM_MONITOR)
                    return;
                for (TFDevicePanel* panel : std::as_const(panels_))
                    panel->notify(notification.wParam, notification.lParam);
            });

    group_ = new QGroupBox(this);
    // text-table headings: monitor
    const struct {
        int number;
        const char* text;
        int x;
        int width;
    } headings[] = {{4, "Number", TFDevicePanel::kNumberX, 52},
                    {5, "Scale name", TFDevicePanel::kNameX, 180},
                    {6, "IP address", TFDevicePanel::kIpX, 108},
                    {7, "Status", TFDevicePanel::kStateX - 8, 60}};
    for (const auto& heading : headings) {
        // text-ids: headings
        auto* label = new QLabel(texts_.text(heading.number, heading.text), group_);
        // A longer translation keeps its whole text: it grows, and when it would
        // run past the box it moves left to end at the box's edge.
        const int width = std::max(heading.width, label->sizeHint().width());
        // Labels start at 10 plus their panel column and must end by 414 (450 - 32 - 4). A label
        // 200 wide can therefore start no further right than 214.
        const int x = std::min(kMargin / 2 + 2 + heading.x, kWidth - 2 * kMargin - 4 - width);
        label->setGeometry(x, 6, width, 18);
    }
    scroll_ = new QScrollArea(group_);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelBox_ = new QWidget;
    panelLayout_ = new QVBoxLayout(panelBox_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    panelLayout_->setSpacing(0);
    // The trailing stretch stays last, below every inserted panel, and keeps the panels packed at
    // the top of the scroll box.
    panelLayout_->addStretch();
    scroll_->setWidget(panelBox_);
    applyHeights();
}

TFMonitor::~TFMonitor() {
    // Releases the running monitor first and then those still ending, while the sink and panels,
    // children deleted later by the QObject destructor, still exist.
    monitor_.reset();
    ending_.clear();
}

bool TFMonitor::monitorRunning() const {
    return monitor_ != nullptr || !ending_.empty();
}

void TFMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show while a monitor already exists changes nothing. If the device list cannot be read,
    // the error box is shown and the window stays up with no panels and no polling.
    if (monitor_)
        return;
    if (!buildPanels()) {
        langMessageBox(this, texts_.text(9, "Error in monitoring initialization"),
                       texts_.text(10, "Error"), QMessageBox::Critical);
        return;
    }
    // Sizes the window for the new panels before centring it, so the centring uses the final size.
    applyHeights();
    if (const QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    else if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    startMonitor();
}

void TFMonitor::closeEvent(QCloseEvent* event) {
    // Hides first so the window goes at once. It then stops the polling before deleting the panels
    // that the notifications address.
    hide();
    stopMonitor();
    destroyPanels();
    QWidget::closeEvent(event);
}

bool TFMonitor::buildPanels() {
    destroyPanels();
    const auto devices = dm_.operations().devices.ListDevices();
    if (!devices)
        return false;
    // Each new panel goes on top: made in descending order, shown ascending.
    for (auto device = devices->crbegin(); device != devices->crend(); ++device) {
        auto* panel = new TFDevicePanel(device->number, device->name, device->ip, panelBox_);
        convertForm(panel, dm_.texts()); // device names may be Georgian
        panelLayout_->insertWidget(0, panel);
        panels_.prepend(panel);
    }
    return true;
}

void TFMonitor::destroyPanels() {
    for (TFDevicePanel* panel : std::as_const(panels_))
        delete panel;
    panels_.clear();
}

void TFMonitor::applyHeights() {
    // The sizing height is the parent's height, else the screen's available height, else 600.
    const int mainHeight = parentWidget() ? parentWidget()->height()
                           : screen()     ? screen()->availableGeometry().height()
                                          : 600;
    const MonitorWindowHeights heights = monitorWindowHeights(int(panels_.size()), mainHeight);
    const int groupWidth = kWidth - 2 * kMargin;
    group_->setGeometry(kMargin, kMargin, groupWidth, heights.groupBox);
    // The scroll box starts at x 8, y 26, just under the headings at y 6 that are 18 high, and is
    // 402 wide (418 - 16).
    scroll_->setGeometry(kMargin / 2, 26, groupWidth - kMargin, heights.scrollBox);
    setFixedSize(kWidth, heights.window);
}

void TFMonitor::startMonitor() {
    supervision::MonitorOptions options;
    options.groupDone = options_.groupDone;
    // The monitor calls this when it ends. The queued call defers releaseEndedMonitors to this
    // window's event loop instead of running it inside that call.
    options.finished = [this] {
        QMetaObject::invokeMethod(
            this, [this] { releaseEndedMonitors(); }, Qt::QueuedConnection);
    };
    auto source =
        options_.source ? options_.source : catalogue::monitorSourceFactory(dm_.database());
    monitor_ = std::make_unique<supervision::TTCPMonitor>(*echo_, std::move(source), *sink_,
                                                          dm_.errors(), dm_.texts(), options);
}

void TFMonitor::stopMonitor() {
    if (!monitor_)
        return;
    // Terminate asks the monitor to end, and the monitor then waits in ending_ for as long as
    // running() stays true. Stopping therefore does not wait for the group in progress, and any
    // monitor that has already finished is dropped right away.
    monitor_->Terminate();
    ending_.push_back(std::move(monitor_));
    releaseEndedMonitors();
}

void TFMonitor::releaseEndedMonitors() {
    // A monitor that has ended is joined at once by its destructor.
    if (monitor_ && !monitor_->running())
        ending_.push_back(std::move(monitor_));
    // Destroys every parked monitor that no longer runs, including a monitor_ that ended by itself
    // and was moved here just above.
    std::erase_if(ending_, [](const auto& monitor) { return !monitor->running(); });
}

} // namespace zendra::ui

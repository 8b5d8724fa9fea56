// One device row of the monitoring window; see device_panel.h.
#include "ui/devices/device_panel.h"

#include "supervision/device_monitor.h"
#include "supervision/ping_process.h"

#include <QLabel>
#include <QPixmap>

// The static local's initialiser runs only on the first call, so the resource is registered once
// however many panels are built.
static void registerDeviceStatePictures() {
    // The pictures live in a static library: their registration must be
    // referenced or the linker drops it (outside any namespace).
    static const bool registered = [] {
        Q_INIT_RESOURCE(device_states);
        return true;
    }();
    (void)registered;
}

namespace zendra::ui {
namespace {

// Unknown, and any value not listed, falls through to the off picture.
QString pictureOf(TFDevicePanel::State state) {
    switch (state) {
    case TFDevicePanel::State::Answering:
        return QStringLiteral(":/devices/DEVOK");
    case TFDevicePanel::State::NotAnswering:
        return QStringLiteral(":/devices/DEVERR");
    case TFDevicePanel::State::Busy:
        return QStringLiteral(":/devices/DEVWRN");
    case TFDevicePanel::State::Unknown:
        break;
    }
    return QStringLiteral(":/devices/DEVOFF");
}

} // namespace

TFDevicePanel::TFDevicePanel(int device, const QString& name, const QString& ip, QWidget* parent)
    : QFrame(parent), device_(device) {
    registerDeviceStatePictures();
    setFixedHeight(kHeight);
    // Leaves 24 pixels past kStateX for the 18-pixel state picture.
    setMinimumWidth(kStateX + 24);
    auto place = [this](QLabel* label, int x, int width) {
        label->setGeometry(x, 0, width, kHeight);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    place(new QLabel(QString::number(device), this), kNumberX, kNameX - kNumberX - 14);
    place(new QLabel(name, this), kNameX, kIpX - kNameX - 14);
    place(new QLabel(ip, this), kIpX, kStateX - kIpX - 14);
    for (int x : {kNameX - 10, kIpX - 10, kStateX - 10}) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Raised);
        line->setGeometry(x, 2, 10, kHeight - 4);
    }
    picture_ = new QLabel(this);
    picture_->setGeometry(kStateX, 3, 18, 18);
    // Starts on the off picture until the first notification for this device.
    setState(State::Unknown);
}

void TFDevicePanel::notify(std::uint32_t device, std::uint32_t state) {
    // Notifications for other devices are ignored; the stored number is compared as unsigned.
    if (device != std::uint32_t(device_))
        return;
    switch (state) {
    case supervision::kMonitorAnswered:
        setState(State::Answering);
        break;
    case supervision::kMonitorNotAnswered:
        setState(State::NotAnswering);
        break;
    case supervision::kMonitorBusy:
        setState(State::Busy);
        break;
    // Any other state code leaves the picture as it is.
    default:
        break;
    }
}

void TFDevicePanel::setState(State state) {
    state_ = state;
    picture_->setPixmap(QPixmap(pictureOf(state)));
}

} // namespace zendra::ui

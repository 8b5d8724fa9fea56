// The echo monitor of serve; see device_watch.h.
#include "http/device_watch.h"

#include "catalogue/monitor_device_source.h"
#include "catalogue/tdm1.h"

namespace zendra::http {

DeviceWatch::DeviceWatch(catalogue::TDM1& dm, supervision::EchoTest& echo, DeviceStates& states) {
    // Runs in the context of states, so the connection ends if states is destroyed; reports other
    // than UM_MONITOR, those with wParam 0, and states whose name comes out as unknown are
    // dropped.
    QObject::connect(&sink_, &platform::QueuedNotificationSink::notified, &states,
                     [&states](const platform::Notification& notification) {
                         if (notification.message != platform::UM_MONITOR ||
                             notification.wParam == 0)
                             return;
                         const QString state = supervision::monitorStateName(notification.lParam);
                         if (state != DeviceStates::unknown())
                             states.set(int(notification.wParam), state);
                     });
    // Created after the connection above, so no report of the monitor arrives before it can reach
    // states.
    monitor_ = std::make_unique<supervision::TTCPMonitor>(
        echo, catalogue::monitorSourceFactory(dm.database()), sink_, dm.errors(), dm.texts());
}

// Terminate before reset stops further polling; the reset then destroys the monitor while sink_,
// which it reports into, still exists.
DeviceWatch::~DeviceWatch() {
    if (monitor_)
        monitor_->Terminate();
    monitor_.reset(); // waits for the group in progress
}

} // namespace zendra::http

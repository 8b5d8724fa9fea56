// The echo monitor of zendra-cli serve: the same polling as the desktop
// monitoring window (groups of ten, one echo test per device, busy while a job
// holds the device's mark), its reports kept in DeviceStates.
//
// Threads: create and destroy on the server's thread, which runs an event loop;
// destruction waits for the group of echo tests in progress.
#pragma once

#include "http/device_states.h"
#include "platform/notification_queue.h"
#include "supervision/device_monitor.h"

#include <memory>

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::http {

class DeviceWatch {
public:
    // The echo test must outlive the watch.
    DeviceWatch(catalogue::TDM1& dm, supervision::EchoTest& echo, DeviceStates& states);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

private:
    platform::QueuedNotificationSink sink_;
    std::unique_ptr<supervision::TTCPMonitor> monitor_; // last: reports into the above
};

} // namespace zendra::http

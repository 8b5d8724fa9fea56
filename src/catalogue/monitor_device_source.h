// The monitor's view of the catalogue: the device list and the busy marks, read
// on a connection that the monitor thread opens for itself.
//
// Threads: create, use and destroy on one thread (the monitor's).
#pragma once

#include "catalogue/database.h"
#include "supervision/device_monitor.h"

#include <memory>

namespace zendra::catalogue {

class CatalogueMonitorSource : public supervision::MonitorDeviceSource {
public:
    // Opens its own connection; devices() reports an unreadable list when that failed.
    explicit CatalogueMonitorSource(const Database& database);
    std::optional<QList<supervision::MonitoredDevice>> devices() override;
    bool isBusy(int device) override;

private:
    std::unique_ptr<Connection> connection_;
};

// A factory for TTCPMonitor; the database must outlive the monitor.
supervision::MonitorDeviceSourceFactory monitorSourceFactory(const Database& database);

} // namespace zendra::catalogue

// TTCPMonitor: the background polling of the monitoring window and of
// `zendra-cli monitor`. On a thread of its own it reads the device list once,
// then walks it in groups of at most ten devices until told to stop: a device
// whose busy mark is set is reported busy (UM_MONITOR, 17) and not pinged, the
// others get one echo test each (TPINGProcess, which reports 15 or 16), and the
// group's echoes are waited for before the next group starts.
//
// The device list and the busy marks come through a MonitorDeviceSource that
// the thread builds itself, so that it reads the catalogue on a connection of
// its own.
//
// Threads: create, Terminate() and destroy from one owner thread; the sink,
// error sink and echo test must be thread-safe. Destruction asks the thread to
// stop and waits for the group in progress.
#pragma once

#include "platform/error_report.h"
#include "platform/notifications.h"
#include "supervision/echo_test.h"

#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::supervision {

inline constexpr std::uint32_t kMonitorBusy = 17;
inline constexpr std::uint32_t kMonitorListUnreadable = 7;
inline constexpr int kMonitorGroupSize = 10;

struct MonitoredDevice {
    int number = 0;
    QString name;
    QString ip;
};

// What the monitor reads from the catalogue, on the monitor thread.
class MonitorDeviceSource {
public:
    virtual ~MonitorDeviceSource() = default;
    // All devices in number order; nullopt when the list cannot be read.
    virtual std::optional<QList<MonitoredDevice>> devices() = 0;
    // The device's busy mark; throws std::exception when it cannot be read.
    virtual bool isBusy(int device) = 0;
};
using MonitorDeviceSourceFactory = std::function<std::unique_ptr<MonitorDeviceSource>()>;

// The name of a monitor report: "answering", "not answering", "busy", or
// "unknown" for anything else.
QString monitorStateName(std::uint32_t report);

// The groups of one pass: consecutive indexes into a list of `count` devices.
QList<QList<int>> monitorGroups(int count);

struct MonitorOptions {
    // Passes over the list before the thread ends by itself; 0 runs until stopped.
    int passes = 0;
    // A group starts no sooner than this after the one before it started, so
    // devices that answer at once (or are all busy) are not polled in a tight loop.
    std::chrono::milliseconds minimumGroupPeriod{1000};
    // Called on the monitor thread after each group's echoes ended, with the
    // device numbers of the group.
    std::function<void(const QList<int>&)> groupDone;
    // Called on the monitor thread as its last act.
    std::function<void()> finished;
};

class TTCPMonitor {
public:
    TTCPMonitor(EchoTest& echo, MonitorDeviceSourceFactory source, platform::NotificationSink& sink,
                platform::ErrorSink& errors, const localisation::TLanguageConvertor& language,
                MonitorOptions options = {});
    ~TTCPMonitor();
    TTCPMonitor(const TTCPMonitor&) = delete;
    TTCPMonitor& operator=(const TTCPMonitor&) = delete;

    // Asks the thread to end after the group in progress.
    void Terminate();
    // Waits for the thread to end.
    void WaitFor();
    bool running() const { return running_; }

private:
    void run();
    bool pollGroup(const QList<MonitoredDevice>& devices, const QList<int>& group,
                   MonitorDeviceSource& source);
    bool stopRequested() const { return stop_; }
    // Waits until `until` or a stop request; false when stopped.
    bool waitUntil(std::chrono::steady_clock::time_point until);

    EchoTest& echo_;
    MonitorDeviceSourceFactory sourceFactory_;
    platform::NotificationSink& sink_;
    platform::ErrorSink& errors_;
    const localisation::TLanguageConvertor& language_;
    MonitorOptions options_;
    bool errorReported_ = false; // monitor thread only
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_; // last: starts once everything above is set
};

} // namespace zendra::supervision

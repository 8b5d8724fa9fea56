// The monitor's polling thread; see device_monitor.h.
#include "supervision/device_monitor.h"

#include "localisation/language_convertor.h"
#include "supervision/ping_process.h"

#include <exception>
#include <vector>

namespace zendra::supervision {

QString monitorStateName(std::uint32_t report) {
    switch (report) {
    case kMonitorAnswered:
        return QStringLiteral("answering");
    case kMonitorNotAnswered:
        return QStringLiteral("not answering");
    case kMonitorBusy:
        return QStringLiteral("busy");
    default:
        return QStringLiteral("unknown");
    }
}

// With 23 devices and groups of 10 this gives indexes 0–9, 10–19 and 20–22; a count of zero or
// less gives no group.
QList<QList<int>> monitorGroups(int count) {
    QList<QList<int>> groups;
    for (int first = 0; first < count; first += kMonitorGroupSize) {
        QList<int> group;
        for (int i = first; i < count && i < first + kMonitorGroupSize; ++i)
            group << i;
        groups << group;
    }
    return groups;
}

// The thread starts in the last initializer, so run() sees every other member set; this holds only
// while thread_ is declared last.
TTCPMonitor::TTCPMonitor(EchoTest& echo, MonitorDeviceSourceFactory source,
                         platform::NotificationSink& sink, platform::ErrorSink& errors,
                         const localisation::TLanguageConvertor& language, MonitorOptions options)
    : echo_(echo), sourceFactory_(std::move(source)), sink_(sink), errors_(errors),
      language_(language), options_(std::move(options)), thread_([this] { run(); }) {}

// Stops the thread and joins it; the join returns only after the group in progress has waited for
// its echoes.
TTCPMonitor::~TTCPMonitor() {
    Terminate();
    WaitFor();
}

void TTCPMonitor::Terminate() {
    {
        // stop_ is set under the mutex so the predicate in waitUntil cannot check it just before
        // the notify and then sleep through it.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
}

void TTCPMonitor::WaitFor() {
    if (thread_.joinable())
        thread_.join();
}

bool TTCPMonitor::waitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    // wait_until with a predicate returns the predicate's value, so this is true only when the
    // time came with no stop request.
    return !wake_.wait_until(lock, until, [this] { return stop_.load(); });
}

void TTCPMonitor::run() {
    std::unique_ptr<MonitorDeviceSource> source;
    std::optional<QList<MonitoredDevice>> devices;
    // A throwing factory or source, a null source and an unreadable list all end in report 7 for
    // device 0, with no polling.
    try {
        source = sourceFactory_();
        if (source)
            devices = source->devices();
    } catch (const std::exception&) {
        devices.reset();
    }
    if (!devices) {
        sink_.post(platform::monitorNotification(0, kMonitorListUnreadable));
    } else {
        const QList<QList<int>> groups = monitorGroups(int(devices->size()));
        std::optional<std::chrono::steady_clock::time_point> lastStart;
        // An empty list has nothing to poll: ending beats spinning.
        for (int pass = 0; !groups.isEmpty() && !stopRequested(); ++pass) {
            // With passes = 2, passes 0 and 1 run and the loop breaks at 2; with 0 only a stop
            // request ends it.
            if (options_.passes > 0 && pass >= options_.passes)
                break;
            for (const QList<int>& group : groups) {
                // lastStart outlives the pass, so the pacing also holds between the last group of
                // one pass and the first of the next; only the very first group starts at once.
                if (lastStart && !waitUntil(*lastStart + options_.minimumGroupPeriod))
                    break;
                if (stopRequested())
                    break;
                lastStart = std::chrono::steady_clock::now();
                if (!pollGroup(*devices, group, *source))
                    break; // the pass ends on an error; the next one starts
            }
        }
    }
    // The source is destroyed on this thread before running_ turns false and before finished is
    // called.
    source.reset(); // its connection belongs to this thread
    running_ = false;
    if (options_.finished)
        options_.finished();
}

bool TTCPMonitor::pollGroup(const QList<MonitoredDevice>& devices, const QList<int>& group,
                            MonitorDeviceSource& source) {
    std::vector<std::unique_ptr<TPINGProcess>> echoes;
    bool ok = true;
    try {
        // A throw from isBusy leaves the rest of the group unpinged, but echoes already made are
        // still waited for below.
        for (int index : group) {
            const MonitoredDevice& device = devices.at(index);
            if (source.isBusy(device.number)) {
                sink_.post(
                    platform::monitorNotification(std::uint32_t(device.number), kMonitorBusy));
                continue;
            }
            echoes.push_back(std::make_unique<TPINGProcess>(echo_, device.ip,
                                                            std::uint32_t(device.number), sink_));
        }
    } catch (const std::exception& error) {
        // A lasting fault (database gone) would open a window every pass: it
        // is reported again only after a group went through.
        if (!errorReported_)
            errors_.report({language_.GetText(QStringLiteral("tcpmonitor"), 3,
                                              QStringLiteral("Error in monitoring process")),
                            QString::fromUtf8(error.what())});
        errorReported_ = true;
        ok = false;
    }
    // Last started first, as each is waited for and destroyed.
    while (!echoes.empty()) {
        echoes.back()->waitFor();
        echoes.pop_back();
    }
    // groupDone gets every number of the group, busy ones and ones skipped after an error
    // included.
    if (options_.groupDone) {
        QList<int> numbers;
        for (int index : group)
            numbers << devices.at(index).number;
        options_.groupDone(numbers);
    }
    // Cleared only after a group without error, so a fault that returns later is reported once
    // more.
    if (ok)
        errorReported_ = false;
    return ok;
}

} // namespace zendra::supervision

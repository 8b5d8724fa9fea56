// The engine of one zendra-cli run, assembled on a logged-in data module: the
// channels' job factory, the settings from the store, the import, and the
// notification handling on a consumer thread of its own (its own database
// connection for the upload log, lines printed to stdout, e-mail notices).
//
// Threads: create, use and destroy on the main thread. The engine thread (serve)
// or the main thread (one-shot jobs) runs the jobs; the consumer thread handles
// the notifications.
#pragma once

#include "app/cli/catalogue_cli.h"
#include "core/engine.h"
#include "core/notification_handler.h"
#include "core/settings_engine_source.h"
#include "platform/notification_queue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zendra::supervision {
class MailClients;
class IcmpEchoTest;
} // namespace zendra::supervision
namespace zendra::scalelink {
class CatalogueRecordServices;
}
namespace zendra::channels {
class ChannelJobFactory;
}

namespace zendra::cli {

struct EngineRunOptions {
    bool startTimers = false;
    bool timestampLines = false;       // serve: each line with the time it was printed
    bool deviceProgress = false;       // a line per quarter of each device's record list
    std::optional<int> selectedDevice; // clear-plu --device N
    std::optional<int> selectedDeviceType;
};

// Who else wants to know what the engine did (the HTTP API's metrics). Called
// on the consumer thread.
struct EngineObserver {
    std::function<void(const platform::Notification&)> notification; // each, as it comes
    std::function<void(bool success, const core::JobSummary&)> jobEnded;
    std::function<void(bool success)> importEnded;
};

class EngineRuntime {
public:
    EngineRuntime(CatalogueCommand& command, EngineRunOptions options);
    ~EngineRuntime();
    EngineRuntime(const EngineRuntime&) = delete;
    EngineRuntime& operator=(const EngineRuntime&) = delete;

    core::TEngine& engine() { return *engine_; }
    // Replaces the observer; may be called while the engine runs.
    void observe(EngineObserver observer);

    // Handles every notification posted so far, stops the consumer thread and
    // waits for the e-mail notices it started. Call once the jobs have ended.
    void finishNotifications();

    // After finishNotifications(): outcomes of the jobs and the import seen.
    std::vector<bool> jobOutcomes() const;
    // Devices the jobs skipped because another job held them, summed over the jobs.
    int busyDevices() const;
    std::optional<bool> importOutcome() const;
    // After finishNotifications(), for a job without start and end statuses (an
    // HI-700's clear): true when its devices succeeded and nothing failed;
    // nullopt when no device reported a result.
    std::optional<bool> deviceOutcome() const { return deviceOutcome_; }

private:
    class PrintingView;
    void consume(const catalogue::Database& database, const QString& userName);

    CatalogueCommand& command_;
    EngineRunOptions options_;
    core::SystemClock clock_;
    core::StoreEngineSettings settings_;
    platform::NotificationQueue queue_;
    std::unique_ptr<supervision::MailClients> mail_;
    std::unique_ptr<supervision::IcmpEchoTest> echo_;
    std::unique_ptr<scalelink::CatalogueRecordServices> records_;
    std::unique_ptr<channels::ChannelJobFactory> jobs_;
    std::unique_ptr<core::TEngine> engine_;
    std::unique_ptr<PrintingView> view_;
    std::optional<bool> deviceOutcome_; // written by the consumer thread before it ends
    std::thread consumer_;
};

} // namespace zendra::cli

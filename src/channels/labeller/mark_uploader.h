// TMarkUploader: the labeller job thread body, for job 0 (PLUs), 9 (ingredients),
// 8 (sales report) and 13 (clear). It serves its labellers one after another: busy
// test, records, busy mark, echo test and connection, one link session, status,
// close, busy mark cleared in every case.
//
// A PLU is marked as sent to a labeller once the labeller has accepted its last
// record, so a refused or lost frame leaves it unmarked for the next run.
//
// Errors 1 to 5 and 7 suspend the job instead of being shown, until the 100th
// error or a stop request: status 26 is posted, the job waits (30 s, or until
// stopped) and, after the pass over the devices, runs again from the device list.
// The report job never suspends. A stop request also ends the session or totals
// call in progress (status 22), and the devices not served yet get 22.
//
// Threads: run() on the engine's job thread, which opens its own database
// connection; requestStop() from any thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "channels/labeller/labeller_link_protocol.h"
#include "channels/labeller/totals_library.h"
#include "core/job.h"
#include "platform/error_report.h"
#include "platform/tcp_client.h"
#include "supervision/echo_test.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::channels {

inline constexpr std::uint16_t kStatusSuspended = 26;

struct LabellerJobTimings {
    LinkTimings link;
    platform::TcpTimeouts socket; // 15 s each
    std::chrono::milliseconds suspension{30000};
    std::chrono::milliseconds totalsProgram{std::chrono::minutes(2)};
    // From this many errors on, errors are shown and the job no longer restarts.
    int errorLimit = 100;
};

// What a labeller job works with. References must outlive the job.
struct MarkUploaderEnvironment {
    const catalogue::Database& database;
    catalogue::Settings settings; // as the engine loaded them for this job
    const localisation::TLanguageConvertor& language;
    platform::ErrorSink& errors;
    supervision::EchoTest& echo;
    int userId = 0;
    std::optional<int> selectedDevice; // job 13
    LabellerJobTimings timings;
    // The totals library of the report job; null: the program of the setting
    // Markirator/TotalsProgram.
    std::function<std::unique_ptr<LabellerTotalsLibrary>()> totalsLibrary;
};

class TMarkUploader : public core::Job {
public:
    TMarkUploader(const core::JobRequest& request, MarkUploaderEnvironment environment,
                  platform::NotificationSink& sink);
    ~TMarkUploader() override;

    void run() override;
    void requestStop() override;

private:
    class Run;
    core::JobRequest request_;
    MarkUploaderEnvironment environment_;
    platform::NotificationSink& sink_;

    std::mutex stopMutex_;
    std::condition_variable stopChanged_;
    std::atomic<bool> stop_{false};
};

} // namespace zendra::channels

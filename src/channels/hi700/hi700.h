// THi700: the HI-700 labeller job thread body for job code 0 (PLUs), 9
// (ingredients) or 13 (clear the device's PLU list). At creation it checks the
// ten templates (a missing one is reported and the job does nothing), takes
// its settings and opens its two log files; run() serves its device list once:
// busy mark, echo test and connection on port 7700, the documents, status,
// close, and the busy mark cleared again in every case.
//
// Threads: created on the engine thread, run() on the job thread, which opens
// its own database connection; requestStop() from any thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "channels/hi700/hi700_link.h"
#include "channels/job_factory.h"
#include "core/job.h"
#include "platform/error_report.h"
#include "supervision/debug_logger.h"
#include "supervision/echo_test.h"

#include <atomic>
#include <memory>
#include <optional>

namespace zendra::channels {

// What a HI-700 job works with. References must outlive the job.
struct Hi700Environment {
    const catalogue::Database& database;
    catalogue::Settings settings; // as the engine loaded them for this job
    const localisation::TLanguageConvertor& language;
    platform::ErrorSink& errors;
    supervision::EchoTest& echo;
    int userId = 0;
    std::optional<int> selectedDevice; // job 13: the device selected in the device list
    QString workDir;                   // the templates' hi700 directory and the copies sent
    QString logDir;                    // 1_Hi700.log and 2_Hi700.log
    platform::TcpTimeouts timeouts = hi700::defaultTimeouts();
    bool installShippedTemplates = true; // into a work directory without hi700
    std::chrono::milliseconds replyGap = hi700::kReplyGap;
};

// The environment of the engine's channels: the application's data directory for
// the templates and copies, its state directory for the logs.
Hi700Environment hi700Environment(const ChannelEnvironment& environment,
                                  const core::JobRequest& request);

// Log files larger than this are started afresh.
inline constexpr qint64 kHi700LogLimit = 10485760;

class THi700 : public core::Job {
public:
    THi700(const core::JobRequest& request, Hi700Environment environment,
           platform::NotificationSink& sink);
    ~THi700() override;

    void run() override;
    void requestStop() override { stop_ = true; }

    // False when a template was missing at creation: run() then does nothing.
    bool templatesFound() const { return templatesFound_; }

private:
    friend class Hi700Run;

    core::JobRequest request_;
    Hi700Environment environment_;
    platform::NotificationSink& sink_;
    std::atomic<bool> stop_{false};
    bool templatesFound_ = false;
    std::unique_ptr<supervision::TDebugLogger> progressLog_; // 1_Hi700.log
    std::unique_ptr<supervision::TDebugLogger> pluLog_;      // 2_Hi700.log
};

} // namespace zendra::channels

// TEngine: the one background thread that runs every device and import job, one at
// a time. Windows, the timers and other processes only raise one of its seven
// requests; the engine takes one request per wake-up, refreshes the data module,
// runs the job (the channels' jobs one after another through the job factory, on
// the thread that serves the request, so that they can share its database
// session) and waits again. A request raised while a job runs is dropped.
//
// Threads: the Request* calls and busy() may be called from any thread; start()
// and the destructor from the owning thread. The hooks run on the engine thread
// (rebuildTree must hand the work to the GUI thread itself).
#pragma once

#include "core/clock.h"
#include "core/engine_requests.h"
#include "core/engine_settings.h"
#include "core/job.h"
#include "platform/notifications.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zendra::core {

class TUPLDTimer;
class TEventTimer;

struct EngineHooks {
    // Re-reads the data module's datasets; false on failure.
    std::function<bool()> refreshData;
    // Re-reads the PLU settings from the settings store.
    std::function<void()> rereadPluSettings;
    // Imports the exchange files, posting UM_IMPORT to the sink; true on success.
    std::function<bool(platform::NotificationSink&)> runImport;
    // Asks the GUI thread to rebuild its catalogue tree (after a good import).
    std::function<void()> rebuildTree;
    // Type of the device last opened in the device list; none when no device was.
    std::function<std::optional<int>()> selectedDeviceType;
    // Called on the thread that serves a request before its jobs; what it
    // returns lives, on that thread, until they have ended (the database
    // session the jobs share in turn).
    std::function<std::shared_ptr<void>()> requestScope;
};

struct EngineOptions {
    bool startTimers = true;
    int scheduleCheckPeriodMs = 10000;
};

class TEngine {
public:
    TEngine(JobFactory& jobs, platform::NotificationSink& sink, EngineSettingsSource& settings,
            EngineHooks hooks, const Clock& clock, EngineOptions options = {});
    // Raises the terminate request and waits for the engine (and so for the job
    // in progress) to end.
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    // Starts the engine thread, which starts the timers and begins waiting.
    void start();
    // Waits until the engine thread has ended (after a terminate request).
    void waitForEnd();

    // True when the request will be served, false when it is dropped (a job
    // runs, or a request before it in wait order is pending). With `devices`,
    // the job reaches those devices only (of the lists its channels serve).
    bool raise(EngineRequest request, std::optional<std::vector<int>> devices = std::nullopt) {
        return events_.raise(request, std::move(devices));
    }
    void RequestUpload() { raise(EngineRequest::StartUpload); }
    void RequestClearPLU() { raise(EngineRequest::ClearPLU); }
    void RequestReport() { raise(EngineRequest::DownLoadReport); }
    void RequestTransReport() { raise(EngineRequest::DownLoadTransReport); }
    void RequestImport() { raise(EngineRequest::StartImport); }
    void RequestPasswordUpload() { raise(EngineRequest::UploadPSWD); }
    void RequestTerminate() { raise(EngineRequest::Terminate); }

    // Runs one request's job on the calling thread exactly as the engine thread
    // does (refresh first, except for terminate). For one-shot commands that do
    // not start the engine thread.
    void runRequest(EngineRequest request);

    bool busy() const { return busy_; }
    // True once the engine waits for a request (tests and one-shot callers).
    bool waitUntilWaiting(std::chrono::milliseconds timeout) {
        return events_.waitUntilWaiting(timeout);
    }
    bool terminated() const { return terminated_; }
    bool autoReport() const { return autoReport_; }
    bool autoTransReport() const { return autoTransReport_; }

    // Asks the job thread in progress, if any, to stop at its next record.
    void requestStopCurrentJob();
    // Stops the job thread in progress and skips the ones the request being
    // served (or about to be) has still to run: a one-shot command told to end.
    // The request after it runs in full again.
    void abandonCurrentRequest();
    // Terminates without waiting for long work: the job in progress and every
    // job that the current request still starts are asked to stop, then the
    // terminate request is raised (the headless server on SIGTERM).
    void RequestTerminateStoppingJobs();

private:
    void run();
    void runJobOf(EngineRequest request);
    void terminateTimers();

    void postStatus(std::uint16_t status);
    // Creates one job, runs it on this thread and destroys it; a channel this
    // build does not have is skipped.
    void runJob(JobClass jobClass, int jobCode);
    void pause(int delayMs);

    void uploadJob();
    void uploadPass(const EngineSettings& settings);
    void reportJob();
    void transReportJob();
    void clearPluJob();
    void importJob();
    void passwordJob();

    JobFactory& jobs_;
    platform::NotificationSink& sink_;
    EngineSettingsSource& settings_;
    EngineHooks hooks_;
    const Clock& clock_;
    EngineOptions options_;

    EngineEvents events_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> autoReport_{false};
    std::atomic<bool> autoTransReport_{false};

    std::unique_ptr<TUPLDTimer> uploadTimer_;
    std::unique_ptr<TEventTimer> exchangeWatcher_;

    std::mutex currentJobMutex_;
    Job* currentJob_ = nullptr;
    bool abandoned_ = false; // guarded by currentJobMutex_
    bool stopJobs_ = false;  // under currentJobMutex_
    // The devices the request being served is limited to; engine thread only.
    std::optional<std::vector<int>> requestDevices_;

    std::thread thread_;
};

} // namespace zendra::core

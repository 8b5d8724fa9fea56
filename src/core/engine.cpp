// The engine thread: its wait loop, the timers it owns and the running of one job
// at a time.
#include "core/engine.h"

#include "core/exchange_watcher.h"
#include "core/upload_timer.h"

#include <QDebug>
#include <exception>

namespace zendra::core {

TEngine::TEngine(JobFactory& jobs, platform::NotificationSink& sink, EngineSettingsSource& settings,
                 EngineHooks hooks, const Clock& clock, EngineOptions options)
    : jobs_(jobs), sink_(sink), settings_(settings), hooks_(std::move(hooks)), clock_(clock),
      options_(options) {
    // With startTimers off, no timer is made, so run() and terminateTimers() find null pointers
    // and skip them.
    if (!options_.startTimers)
        return;
    int interval = settings_.current().UploadInterval;
    if (interval <= 0) {
        qWarning("engine: impossible watch interval %d s, 30 s are used", interval);
        interval = 30;
    }
    // Both timers read busy_ to learn whether a job runs, without taking any lock of the engine.
    auto busy = [this] { return busy_.load(); };
    // The watcher period is in milliseconds: the default interval of 30 s becomes 30000.
    exchangeWatcher_ = std::make_unique<TEventTimer>(
        settings_, clock_, busy, [this] { RequestImport(); }, interval * 1000);
    uploadTimer_ = std::make_unique<TUPLDTimer>(
        settings_, clock_, busy, [this] { RequestUpload(); }, options_.scheduleCheckPeriodMs);
}

TEngine::~TEngine() {
    // Only a started thread gets the terminate request; the join waits for the job in progress to
    // return.
    if (thread_.joinable()) {
        RequestTerminate();
        thread_.join();
    }
    terminateTimers();
}

void TEngine::start() {
    // Once a terminate request has been served, start() does nothing, so the engine cannot be
    // started again.
    if (!thread_.joinable() && !terminated_)
        thread_ = std::thread([this] { run(); });
}

void TEngine::waitForEnd() {
    if (thread_.joinable())
        thread_.join();
}

void TEngine::run() {
    if (exchangeWatcher_)
        exchangeWatcher_->resume();
    if (uploadTimer_)
        uploadTimer_->resume();
    while (!terminated_) {
        // Events raised while the last job ran are cleared here, and from this point on, raised
        // requests can be served.
        events_.resetAndEnterWait();
        busy_ = false;
        const EngineRequest request = events_.waitAny();
        busy_ = true;
        // The device limit is copied before the job runs and reset after it, so a next request
        // without devices reaches all of them.
        requestDevices_ = events_.devicesOf(request);
        runRequest(request);
        requestDevices_.reset();
    }
    busy_ = false;
}

void TEngine::runRequest(EngineRequest request) {
    // scope keeps what requestScope returned until runRequest returns, so every job of the request
    // runs inside it.
    std::shared_ptr<void> scope;
    if (request != EngineRequest::Terminate) {
        if (hooks_.requestScope)
            scope = hooks_.requestScope();
        // Each job sees what other workstations and windows changed; a failed
        // refresh leaves the settings the job had.
        const bool refreshed = hooks_.refreshData ? hooks_.refreshData() : true;
        if (refreshed && hooks_.rereadPluSettings)
            hooks_.rereadPluSettings();
    }
    runJobOf(request);
    // abandoned_ is cleared only after the whole request has run, so an abandon skips the rest of
    // this request and nothing of the next one.
    std::lock_guard lock(currentJobMutex_);
    abandoned_ = false;
}

void TEngine::runJobOf(EngineRequest request) {
    switch (request) {
    case EngineRequest::Terminate:
        terminateTimers();
        terminated_ = true;
        break;
    case EngineRequest::StartUpload: {
        uploadJob();
        const EngineSettings settings = settings_.current();
        // The automatic flags travel to the report jobs through JobRequest and mark them as
        // following an upload.
        if (settings.ReportAfterIMP) {
            autoReport_ = true;
            reportJob();
        }
        if (settings.TransReportAfterIMP) {
            autoTransReport_ = true;
            transReportJob();
        }
        break;
    }
    case EngineRequest::ClearPLU:
        clearPluJob();
        break;
    case EngineRequest::DownLoadReport:
        // A report asked for directly clears the automatic flag that an earlier upload may have
        // left set.
        autoReport_ = false;
        reportJob();
        break;
    case EngineRequest::StartImport:
        importJob();
        break;
    case EngineRequest::UploadPSWD:
        passwordJob();
        break;
    case EngineRequest::DownLoadTransReport:
        autoTransReport_ = false;
        transReportJob();
        break;
    }
}

void TEngine::terminateTimers() {
    // The scheduled-upload timer stops first, then the watcher.
    if (uploadTimer_)
        uploadTimer_->terminate();
    if (exchangeWatcher_)
        exchangeWatcher_->terminate();
}

void TEngine::postStatus(std::uint16_t status) {
    sink_.post(platform::statusNotification(status, 0, 0));
}

void TEngine::pause(int delayMs) {
    if (delayMs < 0) {
        qWarning("engine: impossible pause of %d ms between files, none is made", delayMs);
        return;
    }
    clock_.sleepMs(delayMs);
}

void TEngine::runJob(JobClass jobClass, int jobCode) {
    const JobRequest request{jobClass, jobCode, autoReport_, autoTransReport_, requestDevices_};
    std::unique_ptr<Job> job = jobs_.create(request, sink_);
    if (!job)
        return;
    {
        std::lock_guard lock(currentJobMutex_);
        // This check takes the same lock as abandonCurrentRequest, so a job created after an
        // abandon never starts.
        if (abandoned_)
            return;
        currentJob_ = job.get();
        // stopJobs_ is never cleared, so each later job of the request is told to stop before it
        // runs.
        if (stopJobs_)
            job->requestStop();
    }
    // An exception ends only this job; it is logged, and the request's remaining jobs still run.
    try {
        job->run();
    } catch (const std::exception& error) {
        qWarning("engine: job %d ended with an exception: %s", jobCode, error.what());
    } catch (...) {
        qWarning("engine: job %d ended with an unknown exception", jobCode);
    }
    {
        std::lock_guard lock(currentJobMutex_);
        // The pointer is cleared under the lock before the job is destroyed on return, so
        // requestStopCurrentJob never reaches a destroyed job.
        currentJob_ = nullptr;
    }
}

void TEngine::requestStopCurrentJob() {
    std::lock_guard lock(currentJobMutex_);
    if (currentJob_)
        currentJob_->requestStop();
}

void TEngine::abandonCurrentRequest() {
    std::lock_guard lock(currentJobMutex_);
    abandoned_ = true;
    if (currentJob_)
        currentJob_->requestStop();
}

void TEngine::RequestTerminateStoppingJobs() {
    {
        std::lock_guard lock(currentJobMutex_);
        stopJobs_ = true;
        if (currentJob_)
            currentJob_->requestStop();
    }
    // Terminate is always accepted, so it is served at the engine's next wake-up.
    RequestTerminate();
}

} // namespace zendra::core

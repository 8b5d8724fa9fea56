// The scheduled-upload timer thread and its daily check.
#include "core/upload_timer.h"

#include <QDebug>

namespace zendra::core {

// A period of zero or less falls back to kDefaultPeriodMs, so a bad period cannot make the thread
// check at every 50 ms step.
TUPLDTimer::TUPLDTimer(EngineSettingsSource& settings, const Clock& clock,
                       std::function<bool()> engineBusy, std::function<void()> requestUpload,
                       int periodMs)
    : settings_(settings), clock_(clock), engineBusy_(std::move(engineBusy)),
      requestUpload_(std::move(requestUpload)),
      periodMs_(periodMs > 0 ? periodMs : kDefaultPeriodMs) {}

TUPLDTimer::~TUPLDTimer() {
    terminate();
}

// A call while the thread exists does nothing; terminated_ is cleared first so that a timer
// terminated earlier runs again instead of leaving its loop at once.
void TUPLDTimer::resume() {
    if (!thread_.joinable()) {
        terminated_ = false;
        thread_ = std::thread([this] { run(); });
    }
}

void TUPLDTimer::terminate() {
    terminated_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TUPLDTimer::run() {
    std::int64_t start = clock_.ticksMs();
    while (!terminated_) {
        clock_.sleepMs(kSleepMs);
        // A busy engine restarts the period: with 10000 ms and the engine busy until 30 s, the
        // earliest check comes at about 40 s.
        if (engineBusy_()) {
            start = clock_.ticksMs();
            continue;
        }
        if (clock_.ticksMs() - start < periodMs_)
            continue;
        checkSchedule();
        start = clock_.ticksMs();
    }
}

bool TUPLDTimer::checkSchedule() {
    const QDateTime now = clock_.now();
    const QDateTime uploadDate = settings_.readUploadDate();
    // An unreadable date counts as none: the day has had no upload yet.
    if (uploadDate.isValid() && uploadDate.date() >= now.date())
        return false;
    settings_.writeTodayUploadingFalse();
    if (settings_.readTodayUploading())
        return false;
    const EngineSettings current = settings_.current();
    if (!current.UploadOnTime)
        return false;
    // Midnight as the fallback makes an unreadable time count as already passed, so the upload is
    // requested at the first free check of the day.
    QTime uploadTime(0, 0);
    if (current.UploadTime.isValid()) {
        uploadTime = current.UploadTime.time();
    } else {
        qWarning("scheduled upload: the upload time cannot be read, midnight is used");
    }
    // With 18:00 set and 17:59 now nothing is raised, and the next period checks again.
    if (now.time() < uploadTime)
        return false;
    requestUpload_();
    return true;
}

} // namespace zendra::core

// The exchange-directory watcher thread and its directory test.
#include "core/exchange_watcher.h"

#include <QDir>
#include <QFileInfo>

namespace zendra::core {
namespace {

bool patternMatchesFile(const QString& directory, const QString& mask) {
    const QDir dir(directory);
    if (!dir.exists())
        return false;
    // Hidden and system entries are listed too and then filtered by name and kind, so dot-files
    // and directories that match the mask never count.
    const QFileInfoList entries = dir.entryInfoList(
        {mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(QLatin1Char('.')) && !entry.isDir())
            return true;
    }
    return false;
}

} // namespace

bool exchangeDirectoryHoldsImportFile(const QString& directory, const QString& mask) {
    // An empty directory setting counts as no file instead of being read as QDir's current
    // directory.
    if (directory.isEmpty())
        return false;
    // A mask with a path in it would look outside the exchange directory.
    if (!mask.isEmpty() && !mask.contains(QLatin1Char('/')) && patternMatchesFile(directory, mask))
        return true;
    // Files ending in .fx count whatever the mask is, even when the mask is empty or refused.
    return patternMatchesFile(directory, QStringLiteral("*.fx"));
}

TEventTimer::TEventTimer(EngineSettingsSource& settings, const Clock& clock,
                         std::function<bool()> engineBusy, std::function<void()> requestImport,
                         int periodMs)
    : settings_(settings), clock_(clock), engineBusy_(std::move(engineBusy)),
      requestImport_(std::move(requestImport)), periodMs_(periodMs) {
    if (periodMs_ <= 0) {
        qWarning("exchange watcher: impossible period of %d ms, 30 s are used", periodMs_);
        periodMs_ = 30000;
    }
}

TEventTimer::~TEventTimer() {
    terminate();
}

void TEventTimer::resume() {
    // After terminate() has joined the thread, resume() starts a new one; a second resume() while
    // the thread runs does nothing.
    if (!thread_.joinable()) {
        terminated_ = false;
        thread_ = std::thread([this] { run(); });
    }
}

void TEventTimer::terminate() {
    // The flag is set before the join, so run() leaves its loop within one sleep of kSleepMs.
    terminated_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TEventTimer::run() {
    std::int64_t start = clock_.ticksMs();
    while (!terminated_) {
        // While the engine is busy, the period starts anew, so the directory is checked only a
        // full period after the last job ended.
        if (engineBusy_()) {
            start = clock_.ticksMs();
        } else if (clock_.ticksMs() - start >= periodMs_) {
            checkExchangeDirectory();
            // The period is measured from after the check, so a slow directory listing does not
            // shorten the next one.
            start = clock_.ticksMs();
        }
        clock_.sleepMs(kSleepMs);
    }
}

bool TEventTimer::checkExchangeDirectory() {
    // Settings are read at each check, so turning Upload off or changing the directory or mask
    // takes effect at the next period.
    const EngineSettings current = settings_.current();
    if (!current.Upload || !exchangeDirectoryHoldsImportFile(current.INOUTDIR, current.FileMask))
        return false;
    requestImport_();
    return true;
}

} // namespace zendra::core

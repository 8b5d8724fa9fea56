// TEventTimer: the exchange-directory watcher. A thread of the engine that, once a
// period, raises the import request when watching is on and the exchange
// directory holds a file to import. It skips its checks while the engine is busy.
// Owned by the engine; start and terminate from the engine thread.
#pragma once

#include "core/clock.h"
#include "core/engine_settings.h"

#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace zendra::core {

// True when `directory` lists at least one entry matching `mask`, or "*.fx",
// whose name does not begin with "." and which is not a directory.
bool exchangeDirectoryHoldsImportFile(const QString& directory, const QString& mask);

class TEventTimer {
public:
    static constexpr int kSleepMs = 500;

    // periodMs: the watch period, fixed when the engine is created.
    TEventTimer(EngineSettingsSource& settings, const Clock& clock,
                std::function<bool()> engineBusy, std::function<void()> requestImport,
                int periodMs);
    ~TEventTimer();
    TEventTimer(const TEventTimer&) = delete;
    TEventTimer& operator=(const TEventTimer&) = delete;

    void resume();
    void terminate();

    // One check as the thread makes it once a period; true when it raised the
    // import request.
    bool checkExchangeDirectory();

private:
    void run();

    EngineSettingsSource& settings_;
    const Clock& clock_;
    std::function<bool()> engineBusy_;
    std::function<void()> requestImport_;
    int periodMs_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

} // namespace zendra::core

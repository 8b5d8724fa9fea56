// TUPLDTimer: the scheduled-upload timer. A thread of the engine that checks every
// period whether the day's upload is due and then raises the upload request.
// It skips its checks while the engine is busy and restarts its period when the
// engine is free again. Owned by the engine; start and terminate from the engine
// thread.
#pragma once

#include "core/clock.h"
#include "core/engine_settings.h"

#include <atomic>
#include <functional>
#include <thread>

namespace zendra::core {

class TUPLDTimer {
public:
    static constexpr int kDefaultPeriodMs = 10000;
    static constexpr int kSleepMs = 50;

    TUPLDTimer(EngineSettingsSource& settings, const Clock& clock, std::function<bool()> engineBusy,
               std::function<void()> requestUpload, int periodMs = kDefaultPeriodMs);
    ~TUPLDTimer();
    TUPLDTimer(const TUPLDTimer&) = delete;
    TUPLDTimer& operator=(const TUPLDTimer&) = delete;

    void resume();
    // Stops the thread and waits for it.
    void terminate();

    // One check as the thread makes it once a period: raises the upload request
    // when no upload is recorded today and the upload time has come. True when
    // it raised the request.
    bool checkSchedule();

private:
    void run();

    EngineSettingsSource& settings_;
    const Clock& clock_;
    std::function<bool()> engineBusy_;
    std::function<void()> requestUpload_;
    int periodMs_;
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

} // namespace zendra::core

// The engine's seven requests and the event set it waits on. Raising a request
// only sets its event; the engine resets every event before it waits, so a
// request raised while a job runs leaves no trace, and requests raised together
// are served one per wake-up in wait order, the others dropped.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace zendra::core {

// Wait order: the index is the request's priority (lower first).
enum class EngineRequest : int {
    Terminate = 0,
    StartUpload = 1,
    ClearPLU = 2,
    DownLoadReport = 3,
    StartImport = 4,
    UploadPSWD = 5,
    DownLoadTransReport = 6,
};
inline constexpr int kEngineRequestCount = 7;

// The names other processes use to raise a request.
inline constexpr std::array<std::string_view, kEngineRequestCount> kEngineRequestNames{
    "ZENDRATerminate_Event",          "ZENDRAStartUpload_Event", "ZENDRAClearPLU_Event",
    "ZENDRADownLoadReport_Event",     "ZENDRAStartImport_Event", "ZENDRAUploadPSWD_Event",
    "ZENDRADownLoadTransReport_Event"};

// Not a request but a word to the running job: stop at the next record, or end a
// labeller job's suspension without a restart (the main window's Interrupt).
inline constexpr std::string_view kStopJobRequestName = "ZENDRAStopJob_Event";

// The request of that name; none for an unknown name.
std::optional<EngineRequest> engineRequestFromName(std::string_view name);

class EngineEvents {
public:
    // True when the request will be served: terminate always; any other only
    // while the owner waits and no request before it in wait order is set.
    // False means it is dropped. `devices` limits the job to those devices; a
    // served request for all devices merges with one for some into one for all,
    // two lists into their union.
    bool raise(EngineRequest request, std::optional<std::vector<int>> devices = std::nullopt);
    // Resets every event but terminate and marks the owner as waiting (one step,
    // so that a request raised after it is never lost).
    void resetAndEnterWait();
    // Blocks until an event is set; returns the lowest set index and leaves
    // the waiting state. The events stay set until the next reset.
    EngineRequest waitAny();
    // For callers that must not raise a request before the engine waits.
    bool waitUntilWaiting(std::chrono::milliseconds timeout);
    bool waiting() const;
    // The devices the request taken by waitAny is limited to; none: all. Stable
    // until the next reset (nothing is served while the owner does not wait).
    std::optional<std::vector<int>> devicesOf(EngineRequest request) const;

private:
    std::optional<EngineRequest> lowestSet() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<bool, kEngineRequestCount> set_{};
    std::array<std::optional<std::vector<int>>, kEngineRequestCount> devices_{};
    bool waiting_ = false;
};

} // namespace zendra::core

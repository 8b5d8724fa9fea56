// Engine request names and the event set the engine waits on.
#include "core/engine_requests.h"

#include <algorithm>

namespace zendra::core {

std::optional<EngineRequest> engineRequestFromName(std::string_view name) {
    // The index of the matching name is the enum value, so kEngineRequestNames must stay in enum
    // order.
    for (int i = 0; i < kEngineRequestCount; ++i) {
        if (kEngineRequestNames[std::size_t(i)] == name)
            return EngineRequest(i);
    }
    return std::nullopt;
}

bool EngineEvents::raise(EngineRequest request, std::optional<std::vector<int>> devices) {
    bool served = false;
    {
        std::lock_guard lock(mutex_);
        const std::optional<EngineRequest> before = lowestSet();
        // For example, while StartUpload (1) is set, raising ClearPLU (2) is dropped, but raising
        // StartUpload again is served and merges with the event already set.
        served = request == EngineRequest::Terminate ||
                 (waiting_ && (!before || int(*before) >= int(request)));
        const std::size_t index = std::size_t(request);
        std::optional<std::vector<int>>& chosen = devices_[index];
        // The first served raise takes its device list as given; a null list means all devices.
        if (served && !set_[index]) {
            chosen = std::move(devices);
        } else if (served && chosen) {
            // Served together as one job: it must reach every device either asked for.
            if (!devices) {
                chosen.reset();
            } else {
                chosen->insert(chosen->end(), devices->begin(), devices->end());
                std::sort(chosen->begin(), chosen->end());
                chosen->erase(std::unique(chosen->begin(), chosen->end()), chosen->end());
            }
        }
        // A dropped request still sets its event, but its devices are not kept, and waitAny
        // returns a lower set index before it.
        set_[index] = true;
    }
    changed_.notify_all();
    return served;
}

void EngineEvents::resetAndEnterWait() {
    {
        std::lock_guard lock(mutex_);
        // A terminate request is never dropped: whoever asked for it waits for
        // the engine to end, and would wait forever.
        const bool terminate = set_[std::size_t(EngineRequest::Terminate)];
        // Terminate survives the reset; for example, a ClearPLU raised during an upload is cleared
        // here and never runs.
        set_.fill(false);
        set_[std::size_t(EngineRequest::Terminate)] = terminate;
        devices_.fill(std::nullopt);
        waiting_ = true;
    }
    changed_.notify_all();
}

std::optional<EngineRequest> EngineEvents::lowestSet() const {
    for (int i = 0; i < kEngineRequestCount; ++i) {
        if (set_[std::size_t(i)])
            return EngineRequest(i);
    }
    return std::nullopt;
}

EngineRequest EngineEvents::waitAny() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups; the lowest set index wins, so Terminate goes
    // before any request set with it.
    changed_.wait(lock, [this] { return lowestSet().has_value(); });
    // Clearing waiting_ under the lock means every later raise except terminate is dropped until
    // the next reset.
    waiting_ = false;
    return *lowestSet();
}

bool EngineEvents::waitUntilWaiting(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return waiting_; });
}

bool EngineEvents::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

std::optional<std::vector<int>> EngineEvents::devicesOf(EngineRequest request) const {
    std::lock_guard lock(mutex_);
    // A copy is returned, so the engine's list stays valid after the next reset clears devices_.
    return devices_[std::size_t(request)];
}

} // namespace zendra::core

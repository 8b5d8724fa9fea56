// Engine request names and the event set the engine waits on.
#include "core/engine_requests.h"

namespace zendra::core {

std::optional<EngineRequest> engineRequestFromName(std::string_view name) {
    for (int i = 0; i < kEngineRequestCount; ++i) {
        if (kEngineRequestNames[std::size_t(i)] == name)
            return EngineRequest(i);
    }
    return std::nullopt;
}

bool EngineEvents::raise(EngineRequest request) {
    bool served = false;
    {
        std::lock_guard lock(mutex_);
        const std::optional<EngineRequest> before = lowestSet();
        served = request == EngineRequest::Terminate ||
                 (waiting_ && (!before || int(*before) >= int(request)));
        set_[std::size_t(request)] = true;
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
        set_.fill(false);
        set_[std::size_t(EngineRequest::Terminate)] = terminate;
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
    changed_.wait(lock, [this] { return lowestSet().has_value(); });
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

} // namespace zendra::core

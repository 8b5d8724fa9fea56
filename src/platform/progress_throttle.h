// Coalesces a job's fast stream of progress positions and current-record keys.
// Each notification wakes the receiving thread; at one per record a long list
// spends more time in thread switches than on the wire. The throttle posts the
// first value at once, then at most one update per interval, and flush() posts
// whatever is still held back, so the receiver always ends on the last values.
// Used by one worker thread; the sink may be read on another.
#pragma once

#include "platform/notifications.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace zendra::platform {

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kDefaultInterval{50};

    ProgressThrottle(NotificationSink& sink, std::uint16_t jobCode,
                     Clock::duration interval = kDefaultInterval,
                     std::function<Clock::time_point()> now = &Clock::now);

    // Posted at once: the receiver needs the maximum before any position.
    void setMaximum(std::uint32_t maximum);
    void setJobCode(std::uint16_t jobCode) { jobCode_ = jobCode; }
    // The device the progress posts name (several lists may run at once).
    void setDevice(std::uint32_t device) { device_ = device; }

    void currentRecord(std::uint32_t key);
    void position(std::uint32_t value);

    // Posts the held-back record key, then the held-back position.
    void flush();

private:
    void postIfDue();

    NotificationSink& sink_;
    std::uint16_t jobCode_;
    std::uint32_t device_ = 0;
    Clock::duration interval_;
    std::function<Clock::time_point()> now_;
    Clock::time_point lastPost_{};
    bool posted_ = false;
    bool keyHeld_ = false;
    bool positionHeld_ = false;
    std::uint32_t key_ = 0;
    std::uint32_t position_ = 0;
};

} // namespace zendra::platform

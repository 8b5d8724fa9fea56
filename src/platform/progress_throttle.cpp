// Progress coalescing (see progress_throttle.h).
#include "platform/progress_throttle.h"

namespace zendra::platform {

ProgressThrottle::ProgressThrottle(NotificationSink& sink, std::uint16_t jobCode,
                                   Clock::duration interval, std::function<Clock::time_point()> now)
    : sink_(sink), jobCode_(jobCode), interval_(interval), now_(std::move(now)) {}

void ProgressThrottle::setMaximum(std::uint32_t maximum) {
    // Held values go out first, so the receiver sees the last position before the new maximum,
    // which is never throttled.
    flush();
    sink_.post(progressNotification(kProgressSetMaximum, jobCode_, maximum, device_));
}

void ProgressThrottle::currentRecord(std::uint32_t key) {
    key_ = key;
    keyHeld_ = true;
    postIfDue();
}

void ProgressThrottle::position(std::uint32_t value) {
    position_ = value;
    positionHeld_ = true;
    postIfDue();
}

void ProgressThrottle::postIfDue() {
    const Clock::time_point now = now_();
    // The first call always posts; later ones post at most once per interval. With 100 ms,
    // positions set at 0, 30, 60 and 110 ms post at 0 and 110; 30 and 60 are only held and
    // overwritten.
    if (posted_ && now - lastPost_ < interval_)
        return;
    flush();
    lastPost_ = now;
    posted_ = true;
}

void ProgressThrottle::flush() {
    // Record key before position, each only if set since the last post.
    if (keyHeld_)
        sink_.post(currentRecordNotification(key_));
    if (positionHeld_)
        sink_.post(progressNotification(kProgressSetPosition, jobCode_, position_, device_));
    keyHeld_ = positionHeld_ = false;
}

} // namespace zendra::platform

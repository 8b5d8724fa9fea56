// Time as the engine and its timers see it: wall-clock date and time, a monotonic
// tick count and sleeping. Tests inject a clock of their own; every method may be
// called from any thread.
#pragma once

#include <QDateTime>
#include <cstdint>

namespace zendra::core {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds; only differences mean something.
    virtual std::int64_t ticksMs() const = 0;
    virtual void sleepMs(int milliseconds) const = 0;
};

// The machine's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    std::int64_t ticksMs() const override;
    void sleepMs(int milliseconds) const override;
};

} // namespace zendra::core

// Delivery of notifications from worker threads to a receiver on its own thread.
// Both sinks are thread-safe and never block the sender on the receiver.
//
// - NotificationQueue: a FIFO with a blocking take(), for a consumer thread of
//   its own (headless server, command-line jobs, tests).
// - QueuedNotificationSink: a QObject that re-emits each notification as a
//   signal on the thread it lives in (the GUI thread), through the event loop.
#pragma once

#include "platform/notifications.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace zendra::platform {

class NotificationQueue final : public NotificationSink {
public:
    void post(const Notification& notification) override;

    // Waits for the next notification; none when closed and drained, or when
    // the time-out passes.
    std::optional<Notification> take();
    std::optional<Notification> take(std::chrono::milliseconds timeout);

    // Wakes every taker; notifications already queued are still handed out,
    // later posts are dropped.
    void close();
    bool closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Notification> queue_;
    bool closed_ = false;
};

class QueuedNotificationSink final : public QObject, public NotificationSink {
    Q_OBJECT
public:
    explicit QueuedNotificationSink(QObject* parent = nullptr);
    void post(const Notification& notification) override;

Q_SIGNALS:
    // Emitted on the thread this object lives in.
    void notified(const zendra::platform::Notification& notification);
};

} // namespace zendra::platform

Q_DECLARE_METATYPE(zendra::platform::Notification)

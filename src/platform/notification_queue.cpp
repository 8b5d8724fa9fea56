// Thread-safe notification delivery.
#include "platform/notification_queue.h"

#include <QMetaObject>

namespace zendra::platform {

void NotificationQueue::post(const Notification& notification) {
    {
        std::lock_guard lock(mutex_);
        // Posts after close() are dropped silently, so a closed queue only drains.
        if (closed_)
            return;
        queue_.push_back(notification);
    }
    // Notified after the lock is released, so the woken taker does not block at once on the mutex.
    available_.notify_one();
}

std::optional<Notification> NotificationQueue::take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    // Woken with nothing queued means the queue is closed and drained.
    if (queue_.empty())
        return std::nullopt;
    Notification next = std::move(queue_.front());
    queue_.pop_front();
    return next;
}

std::optional<Notification> NotificationQueue::take(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // wait_for returns false when the time ran out; an empty queue after a true return means it
    // was closed.
    if (!available_.wait_for(lock, timeout, [this] { return closed_ || !queue_.empty(); }) ||
        queue_.empty())
        return std::nullopt;
    Notification next = std::move(queue_.front());
    queue_.pop_front();
    return next;
}

void NotificationQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // notify_all rather than notify_one: every blocked take() must see closed_ and return.
    available_.notify_all();
}

bool NotificationQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

QueuedNotificationSink::QueuedNotificationSink(QObject* parent) : QObject(parent) {
    // Registered so that Notification can travel as the argument of queued signal connections,
    // such as those to notified.
    qRegisterMetaType<Notification>();
}

void QueuedNotificationSink::post(const Notification& notification) {
    // A queued call is delivered by the receiving thread's event loop, so the
    // sender never waits, whatever thread it is on.
    QMetaObject::invokeMethod(
        this, [this, notification] { Q_EMIT notified(notification); }, Qt::QueuedConnection);
}

} // namespace zendra::platform

// A kept helper thread for work beside the caller; see side_thread.h.
#include "platform/side_thread.h"

#include <system_error>

namespace zendra::platform {

// The stop is set under the lock, then serve is woken. serve returns only when no work is pending,
// so any queued work finishes before the join.
SideThread::~SideThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

// Waits for the previous work, so one job runs at a time. The thread is made on the first start
// and kept. If it cannot be created, the work runs on the caller's thread before start returns.
void SideThread::start(std::function<void()> work) {
    wait();
    failure_ = nullptr;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { serve(); });
        } catch (const std::system_error&) {
            run(work);
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        work_ = std::move(work);
        pending_ = true;
    }
    changed_.notify_all();
}

void SideThread::wait() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
}

void SideThread::serve() noexcept {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_)
            return;
        // The work is moved out, and the lock is released while it runs, so other threads can take
        // the mutex meanwhile.
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        lock.unlock();
        run(work);
        lock.lock();
        // Cleared only after the work ends, which is what wait() and the next start block on.
        pending_ = false;
        changed_.notify_all();
    }
}

void SideThread::run(const std::function<void()>& work) noexcept {
    try {
        // An exception from the work is stored in failure_ and does not escape this noexcept
        // function.
        work();
    } catch (...) {
        failure_ = std::current_exception();
    }
}

} // namespace zendra::platform

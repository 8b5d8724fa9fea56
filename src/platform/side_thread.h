// A piece of work run beside the calling thread: on a thread of its own, or at
// once on the calling thread where no thread can be had. What the work throws
// is kept for the caller, who waits before using anything the work touches.
//
//     platform::SideThread reader;
//     reader.start([&] { second = readSecondHalf(); });
//     first = readFirstHalf();
//     reader.wait();
//     if (reader.failure())
//         std::rethrow_exception(reader.failure());
//
// The thread is made at the first start() and kept for the next ones until the
// object goes: a writer that hands over a piece every few milliseconds would
// otherwise spend a fair share of its time making threads.
//
// Threads: start, wait and the destructor (which waits) belong to one thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace zendra::platform {

class SideThread {
public:
    SideThread() = default;
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Waits for the work before, then starts this one.
    void start(std::function<void()> work);
    // Waits for the work to end.
    void wait() noexcept;
    // What the last work threw; null when it ended normally. Read after wait().
    std::exception_ptr failure() const { return failure_; }

private:
    void serve() noexcept;
    void run(const std::function<void()>& work) noexcept;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> work_;
    bool pending_ = false; // work_ handed over and not yet ended
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: it ends before the members it uses
};

} // namespace zendra::platform

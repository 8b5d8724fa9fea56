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
// Threads: start, wait and the destructor (which waits) belong to one thread.
#pragma once

#include <exception>
#include <functional>
#include <system_error>
#include <thread>

namespace zendra::platform {

class SideThread {
public:
    SideThread() = default;
    ~SideThread() { wait(); }
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    void start(std::function<void()> work) {
        work_ = std::move(work);
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            run();
        }
    }
    // Waits for the work to end.
    void wait() noexcept {
        if (thread_.joinable())
            thread_.join();
    }
    // What the work threw; null when it ended normally. Read after wait().
    std::exception_ptr failure() const { return failure_; }

private:
    void run() noexcept {
        try {
            work_();
        } catch (...) {
            failure_ = std::current_exception();
        }
    }

    std::function<void()> work_;
    std::thread thread_;
    std::exception_ptr failure_;
};

} // namespace zendra::platform

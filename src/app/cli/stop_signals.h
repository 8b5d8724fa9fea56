// SIGTERM and SIGINT of zendra-cli. While a StopSignals lives, either signal
// quits the application's event loop (serve, monitor) or calls the given
// function on a watcher thread of its own (job commands, whose job runs on the
// main thread). The handler only writes a byte into a pipe; the loop or the
// watcher reads it.
//
// Threads: create and destroy on the main thread, one at a time.
#pragma once

#include "platform/unique_fd.h"

#include <QSocketNotifier>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace zendra::cli {

class StopSignals {
public:
    // Each stop signal quits the application's event loop.
    StopSignals();
    // Each stop signal calls `onStop` on the watcher thread.
    explicit StopSignals(std::function<void()> onStop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool ok() const { return notifier_ != nullptr || watcher_.joinable(); }

private:
    bool install();
    void watch(const std::function<void()>& onStop);

    platform::UniqueFd read_;
    platform::UniqueFd write_;
    platform::UniqueFd quitRead_; // wakes the watcher when this object goes
    platform::UniqueFd quitWrite_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::thread watcher_;
    bool installed_ = false;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace zendra::cli

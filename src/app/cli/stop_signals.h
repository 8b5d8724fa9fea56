// SIGTERM and SIGINT of the long-running commands (serve, monitor): while a
// StopSignals lives, either signal quits the application's event loop. The
// handler only writes a byte into a pipe; the loop reads it.
//
// Threads: create and destroy on the main thread, one at a time.
#pragma once

#include "platform/unique_fd.h"

#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace zendra::cli {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    bool ok() const { return notifier_ != nullptr; }

private:
    platform::UniqueFd read_;
    platform::UniqueFd write_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace zendra::cli

// The stop signals of zendra-cli; see stop_signals.h.
#include "app/cli/stop_signals.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zendra::cli {
namespace {

// The write end of the pipe that turns a stop signal into an event; the handler
// may only use async-signal-safe calls.
volatile std::sig_atomic_t stopPipeWriteEnd = -1;

// Saves and restores errno because write can change it under the interrupted code. A byte that
// does not fit into the full non-blocking pipe is dropped, but the bytes already waiting there
// wake the reader anyway.
extern "C" void onStopSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    if (stopPipeWriteEnd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(stopPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

bool makePipe(platform::UniqueFd& read, platform::UniqueFd& write) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    read.reset(fds[0]);
    write.reset(fds[1]);
    return true;
}

// Reads until the non-blocking pipe is empty, so several signals received together lead to one
// stop.
void drain(int fd) {
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

bool StopSignals::install() {
    if (!makePipe(read_, write_))
        return false;
    // Set before the handlers are installed, so the first signal already finds the write end.
    stopPipeWriteEnd = write_.get();
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &oldTerm_);
    ::sigaction(SIGINT, &action, &oldInt_);
    installed_ = true;
    return true;
}

StopSignals::StopSignals() {
    if (!install())
        return;
    notifier_ = std::make_unique<QSocketNotifier>(read_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [] { QCoreApplication::quit(); });
}

StopSignals::StopSignals(std::function<void()> onStop) {
    if (!makePipe(quitRead_, quitWrite_) || !install())
        return;
    watcher_ = std::thread([this, onStop = std::move(onStop)] { watch(onStop); });
}

// Waits without a timeout. The quit pipe is checked first, so destruction ends the loop even while
// a signal byte is pending.
void StopSignals::watch(const std::function<void()>& onStop) {
    for (;;) {
        pollfd fds[2] = {{read_.get(), POLLIN, 0}, {quitRead_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents != 0) {
            drain(read_.get());
            onStop();
        }
    }
}

StopSignals::~StopSignals() {
    if (installed_) {
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        // Cleared after the old handlers are back, before the pipe closes.
        stopPipeWriteEnd = -1;
    }
    if (watcher_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(quitWrite_.get(), &byte, 1);
        // Joined in the body, before the member pipes close.
        watcher_.join();
    }
}

} // namespace zendra::cli

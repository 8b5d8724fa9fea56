// The stop signals of the long-running commands; see stop_signals.h.
#include "app/cli/stop_signals.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

namespace zendra::cli {
namespace {

// The write end of the pipe that turns a stop signal into an event; the handler
// may only use async-signal-safe calls.
volatile std::sig_atomic_t stopPipeWriteEnd = -1;

extern "C" void onStopSignal(int) {
    const char byte = 1;
    if (stopPipeWriteEnd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(stopPipeWriteEnd, &byte, 1);
}

} // namespace

StopSignals::StopSignals() {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    read_.reset(fds[0]);
    write_.reset(fds[1]);
    stopPipeWriteEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, &oldTerm_);
    ::sigaction(SIGINT, &action, &oldInt_);
    notifier_ = std::make_unique<QSocketNotifier>(read_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [] { QCoreApplication::quit(); });
}

StopSignals::~StopSignals() {
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::sigaction(SIGINT, &oldInt_, nullptr);
    stopPipeWriteEnd = -1;
}

} // namespace zendra::cli

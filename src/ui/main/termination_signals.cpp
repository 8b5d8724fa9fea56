// SIGTERM and SIGINT as a GUI event; see termination_signals.h.
#include "ui/main/termination_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace zendra::ui {

namespace {

// The write end of the socket pair, for the handler: a signal handler can only
// reach process-wide state, and may only make async-signal-safe calls.
volatile std::sig_atomic_t signalWriteEnd = -1;

extern "C" void onTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (signalWriteEnd >= 0) [[maybe_unused]]
        const ssize_t written = ::send(signalWriteEnd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    read_.reset(fds[0]);
    write_.reset(fds[1]);
    signalWriteEnd = write_.get();
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm_);
    ::sigaction(SIGINT, &action, &previousInt_);
    notifier_ = std::make_unique<QSocketNotifier>(read_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
}

TerminationSignals::~TerminationSignals() {
    if (!installed())
        return;
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    ::sigaction(SIGINT, &previousInt_, nullptr);
    signalWriteEnd = -1;
}

void TerminationSignals::onReadable() {
    unsigned char bytes[16];
    const ssize_t count = ::recv(read_.get(), bytes, sizeof bytes, MSG_DONTWAIT);
    // One request is enough however many signals came.
    if (count > 0)
        Q_EMIT requested(bytes[0]);
}

} // namespace zendra::ui

// SIGTERM and SIGINT as an event of the GUI thread: while a TerminationSignals
// lives, either signal writes one byte into a socket pair (the only work done
// in the handler) and the GUI thread, woken by a socket notifier, emits
// requested(). The desktop program answers by ending the engine after its
// running job and leaving the event loop. The previous handlers come back when
// the object goes away.
//
// Threads: create, use and destroy on the GUI thread; at most one at a time
// (the handler reaches it through one process-wide descriptor).
#pragma once
#include "platform/unique_fd.h"

#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace zendra::ui {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the socket pair could not be made (the signals then keep
    // their previous handling).
    bool installed() const { return notifier_ != nullptr; }

Q_SIGNALS:
    void requested(int signalNumber);

private:
    void onReadable();

    platform::UniqueFd read_;
    platform::UniqueFd write_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previousTerm_ {};
    struct sigaction previousInt_ {};
};

} // namespace zendra::ui

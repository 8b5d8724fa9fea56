// TSMTPClient: one e-mail notice to one recipient, sent on a thread of its own,
// reporting its progress as UM_MAILRESULT codes (1 connected, 2 no connection,
// 3 socket error, 4 connection closed, 5 accepted, 6 not sent). A notice that
// cannot be delivered is dropped; it never blocks or fails the job it reports.
//
// MailClients owns the client threads it starts. When it goes away (the program
// closes) it gives the notices still running a few seconds, then aborts their
// transfers and waits for the threads, so nothing waits long for a notice and
// no client outlives the sink it posts to.
// Threads: start(), waitIdle() and shutDown() may be called from any thread.
#pragma once

#include "platform/notifications.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace zendra::supervision {

struct MailNoticeMessage {
    bool success = false;
    QString text; // body: the user's name, " : " and the result line
    QString recipient;
    QString sender;
    int port = 25;
    QString server;
    std::chrono::milliseconds timeout{30000};
};

class TSMTPClient {
public:
    static QString subject(bool success);
    // Connects, sends, closes, posting the result codes. Blocking; gives up
    // silently once `abort` is set.
    static void Execute(const MailNoticeMessage& message, platform::NotificationSink& sink,
                        const std::atomic<bool>* abort = nullptr);
};

// The result codes a notice posts as UM_MAILRESULT while it runs.
enum MailResult : std::uint32_t {
    kConnected = 1,
    kNoConnection = 2,
    kSocketError = 3,
    kClosed = 4,
    kAccepted = 5,
    kNotSent = 6,
};

class MailClients {
public:
    // What running notices are given at shutdown before they are aborted.
    static constexpr std::chrono::milliseconds kShutdownGrace{3000};

    explicit MailClients(platform::NotificationSink& sink) : sink_(sink) {}
    ~MailClients();
    MailClients(const MailClients&) = delete;
    MailClients& operator=(const MailClients&) = delete;

    // Ignored after shutDown().
    void start(MailNoticeMessage message);
    // Waits until no client runs; false when the time-out passed first.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Waits up to `grace` for running notices, aborts those still running and
    // waits for their threads to end.
    void shutDown(std::chrono::milliseconds grace = kShutdownGrace);

private:
    struct Client {
        std::thread thread;
        bool done = false;
    };
    void reapFinished(); // with mutex_ held

    platform::NotificationSink& sink_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::list<Client> clients_;
    int running_ = 0;
    std::atomic<bool> abort_{false};
};

} // namespace zendra::supervision

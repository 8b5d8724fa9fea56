// Sessions kept open between the jobs of one thread. A thread that shares its
// connections (ConnectionSharing) has the session of a Connection it closes
// kept, when the session is idle, and handed to its next Database::connect()
// instead of a new one. Over a slow link a new PostgreSQL session costs several
// round trips before its first statement; the steps of one engine request run
// in turn on one thread and so share one session.
//
// Threads: the shelf from any thread; a kept session is used and closed on the
// thread that opened it only.
#pragma once

#include "catalogue/sql_trace.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zendra::catalogue {

// A named QtSql connection and its counting, without an owner.
struct KeptSession {
    QString name;
    std::unique_ptr<ConnectionTrace> trace;
};

// Closes the session and removes its QtSql connection (on its own thread).
void closeSession(KeptSession session);

// True when the session can serve another job as it stands: open, outside any
// transaction and, on a server, with nothing from the server waiting unread
// (such as the notice that it ended the session). Sends nothing.
bool sessionReusable(const QSqlDatabase& db);

class ConnectionShelf {
public:
    // The thread keeps its sessions from now on (calls nest).
    void open(std::thread::id thread);
    // Ends one open(); after the last, returns the session still kept.
    std::optional<KeptSession> close(std::thread::id thread);
    // Keeps the session for the thread: false, and the session left with the
    // caller, when the thread does not keep sessions or keeps one already.
    bool park(std::thread::id thread, KeptSession& session);
    std::optional<KeptSession> take(std::thread::id thread);

private:
    struct Place {
        std::thread::id thread;
        int depth = 0;
        std::optional<KeptSession> session;
    };
    Place* find(std::thread::id thread); // under mutex_

    std::mutex mutex_;
    std::vector<Place> places_;
};

} // namespace zendra::catalogue

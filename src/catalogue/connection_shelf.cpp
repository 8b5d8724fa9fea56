// Sessions kept between jobs; see connection_shelf.h.
#include "catalogue/connection_shelf.h"

#include "catalogue/pg_client.h"
#include "catalogue/sqlite_handle.h"

#include <sqlite3.h>

#include <algorithm>

#include <poll.h>

namespace zendra::catalogue {

// The QSqlDatabase handle lives in the inner block so it is gone before removeDatabase(), which
// expects no handle to the connection to remain. The trace is reset before the close.
void closeSession(KeptSession session) {
    {
        QSqlDatabase db = QSqlDatabase::database(session.name, false);
        session.trace.reset();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(session.name);
}

bool sessionReusable(const QSqlDatabase& db) {
    if (!db.isOpen())
        return false;
    // On SQLite, autocommit mode means no transaction is open.
    if (sqlite3* handle = sqliteHandle(db))
        return sqlite3_get_autocommit(handle) != 0;
    PGconn* connection = pgConnection(db);
    const PgClient* pq = pgClient();
    if (!connection || !pq || pq->status(connection) != CONNECTION_OK ||
        pq->transactionStatus(connection) != PQTRANS_IDLE)
        return false;
    // A poll with a zero timeout sends nothing. A result of 0 means nothing is waiting unread, and
    // any readable data, such as a termination notice, makes the session unfit. A negative socket
    // is refused too.
    pollfd waiting{pq->socket(connection), POLLIN, 0};
    return waiting.fd >= 0 && ::poll(&waiting, 1, 0) == 0;
}

ConnectionShelf::Place* ConnectionShelf::find(std::thread::id thread) {
    const auto place = std::find_if(places_.begin(), places_.end(),
                                    [thread](const Place& p) { return p.thread == thread; });
    return place == places_.end() ? nullptr : &*place;
}

// A second open() on the same thread only deepens the count.
void ConnectionShelf::open(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    if (Place* place = find(thread)) {
        ++place->depth;
        return;
    }
    places_.push_back(Place{thread, 1, std::nullopt});
}

// Only the close that ends the last open() removes the place and hands back any kept session. A
// thread that never opened gets nullopt.
std::optional<KeptSession> ConnectionShelf::close(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    Place* place = find(thread);
    if (!place || --place->depth > 0)
        return std::nullopt;
    std::optional<KeptSession> kept;
    kept.swap(place->session);
    places_.erase(places_.begin() + (place - places_.data()));
    return kept;
}

// Refuses when the thread has no place or already holds a session, and then leaves `session`
// untouched with the caller.
bool ConnectionShelf::park(std::thread::id thread, KeptSession& session) {
    std::lock_guard lock(mutex_);
    Place* place = find(thread);
    if (!place || place->session)
        return false;
    place->session = std::move(session);
    return true;
}

// Empties the slot but leaves the place open, so the thread can park again.
std::optional<KeptSession> ConnectionShelf::take(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    Place* place = find(thread);
    if (!place || !place->session)
        return std::nullopt;
    std::optional<KeptSession> kept;
    kept.swap(place->session);
    return kept;
}

} // namespace zendra::catalogue

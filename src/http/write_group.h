// Catalogue writes of the API that share one commit. A write that arrives is
// held until the event loop has taken every request waiting on the sockets;
// then all held writes run in one transaction, each in a savepoint of its own,
// and one commit stores them. Each write is checked on its own and answered
// with its own status: one that is refused (any status but 2xx) or fails on
// the database is undone alone, its neighbours are stored. Writes that arrive
// while a group is being stored make the next group. The commit, not the
// statements, is what a write costs on SQLite (a file sync), so 32 clients
// writing at once pay for a few commits instead of 32.
//
// Threads: the server's thread (the thread of the data module's connection).
#pragma once

#include "http/api_context.h"

#include <QObject>

#include <functional>
#include <vector>

namespace zendra::http {

class WriteGroup final : public QObject {
    Q_OBJECT
public:
    // Runs inside the group's transaction; may throw catalogue::DatabaseError.
    using Work = std::function<ApiResponse()>;
    using Done = std::function<void(const ApiResponse&)>;

    explicit WriteGroup(ApiContext& context) : context_(context) {}

    // Holds the write; `done` is called with its answer once its group is
    // committed (or has failed).
    void add(Work work, Done done);

private:
    struct Held {
        Work work;
        Done done;
        ApiResponse answer;
        bool databaseFailed = false;
    };

    void store();
    // Runs the writes in one transaction; false when the transaction itself
    // failed (every write is then answered as a database failure).
    bool runGroup(std::vector<Held>& group);

    ApiContext& context_;
    std::vector<Held> held_;
    bool scheduled_ = false;
};

} // namespace zendra::http

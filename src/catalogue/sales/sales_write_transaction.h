// A write transaction of the sales store, rolled back unless committed. On
// SQLite it takes the write lock when it begins.
//
// Threads: the thread of the connection it is given.
#pragma once

#include "catalogue/database.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/transient_retry.h"

#include <QSqlError>

namespace zendra::catalogue {

// Begins a write transaction. SQLite takes the write lock at once: a deferred
// transaction that reads first cannot wait for another writer when it comes to
// write, it fails at once with "database is locked".
inline void beginWrite(const Connection& connection) {
    QSqlDatabase db = connection.db();
    if (connection.engine() == Engine::SQLite) {
        runSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    if (!db.transaction()) {
        noteFailedStatement(db, db.lastError());
        throw DatabaseError(db.lastError().text());
    }
}

// One write transaction, rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(const Connection& connection) : connection_(connection) {
        beginWrite(connection_);
    }
    ~WriteTransaction() {
        if (!done_)
            connection_.db().rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit() {
        QSqlDatabase db = connection_.db();
        done_ = true;
        if (db.commit())
            return;
        const QSqlError error = db.lastError();
        noteFailedStatement(db, error);
        db.rollback();
        throw DatabaseError(error.text());
    }

private:
    const Connection& connection_;
    bool done_ = false;
};

} // namespace zendra::catalogue

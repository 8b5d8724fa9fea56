// A database transaction on one connection that is rolled back unless committed,
// so an operation that fails half-way leaves nothing behind. Belongs to the
// connection's thread.
#pragma once

#include "catalogue/dialect.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace zendra::catalogue {

class SqlTransaction {
public:
    // Throws DatabaseError when the transaction cannot begin.
    explicit SqlTransaction(QSqlDatabase db) : db_(std::move(db)) {
        if (!db_.transaction())
            throw DatabaseError(db_.lastError().text());
    }
    ~SqlTransaction() {
        if (!done_)
            db_.rollback();
    }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    // Throws DatabaseError when the commit fails (the transaction is then undone).
    void commit() {
        if (!db_.commit()) {
            const QString message = db_.lastError().text();
            db_.rollback();
            done_ = true;
            throw DatabaseError(message);
        }
        done_ = true;
    }

private:
    QSqlDatabase db_;
    bool done_ = false;
};

} // namespace zendra::catalogue

// Secondary indexes of a table set aside for a bulk load inside the caller's
// transaction and built again before it commits: building an index once from
// sorted keys costs far less than putting every row's key in at a random place.
// Only indexes that are neither primary nor unique are set aside, so no row is
// refused later than it would have been; other connections never see the table
// without them, and a rollback brings them back. SQLite only (elsewhere nothing
// is done).
//
// Threads: the thread of the connection, inside its open transaction.
#pragma once

#include "catalogue/dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace zendra::catalogue::import {

class DeferredIndexes {
public:
    DeferredIndexes() = default;
    // Drops the table's secondary non-unique indexes that exist; throws DatabaseError.
    DeferredIndexes(const QSqlDatabase& db, const Dialect& dialect, const QString& table);

    // Builds the dropped indexes again; throws DatabaseError.
    void rebuild();

private:
    QSqlDatabase db_;
    QStringList creates_;
};

} // namespace zendra::catalogue::import

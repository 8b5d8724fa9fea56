// Held inserts for the import's store steps. On PostgreSQL, where every statement
// is a round trip to a server, an import of 100,000 products waited for 200,000
// of them; inserts prepared here are held and sent kBatchRows rows at a time,
// new rows with COPY and updates as statements over arrays
// (catalogue/held_rows.h). On SQLite new rows go as multi-row inserts
// (sqlite_held_rows.h) and updates are plain statements.
//
// What is held must reach the server before any other statement of the step reads
// or changes the same tables: the owner calls flush() before such statements,
// before rebuilding indexes and before committing. A full piece of new rows is
// written while the owner goes on holding the next one (held_rows.h), so the
// owner flushes before any statement of its own, and settles before its
// transaction ends on the way out of a failure. A refused piece is rolled back
// to its savepoint and written again row by row, so that the error belongs to the
// row that failed (the tag it was inserted with).
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "catalogue/import/bound_statement.h"

#include <QSqlDatabase>
#include <QStringList>
#include <memory>
#include <optional>

namespace zendra::catalogue {
class HeldRows;
}

namespace zendra::catalogue::import {

class SqliteHeldRows;

class InsertBatches {
public:
    static constexpr int kBatchRows = 2000;

    explicit InsertBatches(const QSqlDatabase& db);
    ~InsertBatches();
    InsertBatches(const InsertBatches&) = delete;
    InsertBatches& operator=(const InsertBatches&) = delete;

    // `insertSql` is "INSERT INTO table (columns) VALUES (values)" with positional
    // placeholders and constants; the statement must not outlive this object.
    std::unique_ptr<BoundStatement> prepare(const QString& insertSql);
    // "UPDATE table SET columns... = ? WHERE key = ?", held like the inserts on
    // a server; on SQLite run at once, after a piece being written has settled.
    std::unique_ptr<BoundStatement> prepareUpdate(const QString& table, const QStringList& columns,
                                                  const QString& key);

    // Held writes of one key must not meet in one piece: the owner notes the
    // piece a key's rows went into and flushes before writing the key again
    // while that piece is still the one being held. The number changes
    // whenever held rows are sent.
    quint32 piece() const { return piece_; }

    // The tag kept with each row inserted from now on (the caller's source line).
    void setRowTag(qint64 tag) { tag_ = tag; }
    qint64 rowTag() const { return tag_; }

    // Waits for a piece being written, before a statement of the owner's;
    // throws DatabaseError when it was refused.
    void wait();
    // Sends every held row and waits for the server; throws DatabaseError.
    void flush();
    // Waits for a piece still being written, throwing nothing: before a
    // failed step's transaction is rolled back.
    void settle() noexcept;
    // The tag of the row that failed in the last failed flush.
    std::optional<qint64> failedTag() const;

    class HeldBatch;
    class Batch;
    class UpdateBatch;
    class SqliteBatch;
    class AfterSent;

private:
    friend class HeldBatch;
    friend class Batch;
    friend class UpdateBatch;
    friend class SqliteBatch;
    friend class AfterSent;
    void held();

    QSqlDatabase db_;
    std::unique_ptr<HeldRows> rows_; // PostgreSQL
    std::unique_ptr<SqliteHeldRows> sqliteRows_;
    quint32 piece_ = 1;
    qint64 tag_ = 0;
};

} // namespace zendra::catalogue::import

// Multi-row inserts for the import's store steps on engines where every statement
// is a round trip to a server. On PostgreSQL an import of 100,000 products waited
// for 200,000 of them; inserts prepared here are held and sent as one multi-row
// INSERT per kBatchRows rows. SQLite, in process, gets the plain statement.
//
// What is held must reach the server before any other statement of the step reads
// or changes the same tables: the owner calls flush() before such statements,
// before rebuilding indexes and before committing. A failed batch is rolled back
// to its savepoint and replayed row by row, so the error belongs to the row that
// failed (the tag it was inserted with).
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "catalogue/import/bound_statement.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace zendra::catalogue::import {

class InsertBatches {
public:
    static constexpr int kBatchRows = 250;

    explicit InsertBatches(const QSqlDatabase& db);
    ~InsertBatches();
    InsertBatches(const InsertBatches&) = delete;
    InsertBatches& operator=(const InsertBatches&) = delete;

    // `insertSql` is "INSERT INTO table (columns) VALUES (values)" with positional
    // placeholders; the statement must not outlive this object.
    std::unique_ptr<BoundStatement> prepare(const QString& insertSql);

    // The tag kept with each row inserted from now on (the caller's source line).
    void setRowTag(qint64 tag) { tag_ = tag; }
    qint64 rowTag() const { return tag_; }

    // Sends every held row; throws DatabaseError.
    void flush();
    // The tag of the row that failed in the last failed flush.
    std::optional<qint64> failedTag() const { return failedTag_; }

    class Batch;

private:
    friend class Batch;
    QSqlDatabase db_;
    bool batching_;
    qint64 tag_ = 0;
    std::optional<qint64> failedTag_;
    std::vector<Batch*> batches_;
};

} // namespace zendra::catalogue::import

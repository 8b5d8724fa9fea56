// Rows held for statements over arrays (array_rows.h) or for COPY into a table
// (copy_rows.h) and written as one piece on PostgreSQL: each target is a
// statement with the rows it reads, or a table with the rows it gets, each row keeps
// a tag of the caller's (the line it came from). A piece runs inside a savepoint;
// when a statement of it is refused, the piece is rolled back to the savepoint
// and its rows are written again one by one in the order they were held, so the
// refusal belongs to one row:
// - StopAtFirst: the first refused row ends the piece (failedTag() names it, the
//   error is thrown); the caller's step fails and is rolled back.
// - KeepOthers: every row goes in its own savepoint; refused rows are returned
//   and the others stay written.
//
// The owner flushes before any statement of its own that reads or changes what
// the held rows touch, and before committing.
//
// send() lets the server store a piece while the caller builds the next one:
// when every held row is a COPY line (StopAtFirst), the piece is written by a
// thread of its own and send() returns at once. Until that piece is settled
// (the next send(), flush() or settle()) the connection belongs to that thread:
// the owner runs no statement of its own, and calls settle() before its
// transaction ends on any path.
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "catalogue/array_rows.h"
#include "catalogue/copy_rows.h"
#include "platform/side_thread.h"

#include <QSqlDatabase>

#include <memory>
#include <optional>
#include <vector>

namespace zendra::catalogue {

class HeldRows {
public:
    enum class OnRefusal { StopAtFirst, KeepOthers };
    struct Refusal {
        qint64 tag = 0;
        QString error;
    };

    HeldRows(const QSqlDatabase& db, OnRefusal onRefusal);
    ~HeldRows();
    HeldRows(const HeldRows&) = delete;
    HeldRows& operator=(const HeldRows&) = delete;

    // A statement whose positional parameters are `columns` arrays (see
    // unnestSource); returns the target's number. Throws DatabaseError.
    int addTarget(const QString& sql, int columns);
    // New rows of `table` written with COPY: `bound` row values fill the
    // columns as `sources` say. Throws DatabaseError.
    int addCopyTarget(const QString& table, const QStringList& columns,
                      std::vector<CopyRows::Source> sources, int bound);
    // The row being built for a statement target: set its values, then hold() it.
    ArrayColumns& row(int target) { return targets_.at(std::size_t(target))->rows; }
    // A value of the row being built for any target; throws DatabaseError.
    void set(int target, int column, const ArrayValue& value);
    void hold(int target, qint64 tag);
    int heldRows() const { return int(order_.size()); }

    // Writes every held row; throws DatabaseError (StopAtFirst). Returns the
    // refused rows (KeepOthers).
    std::vector<Refusal> flush();
    // Writes every held row, in the background where it can (see above);
    // throws DatabaseError for a piece sent before that was refused.
    void send();
    // Waits for the piece sent in the background, if any, before a statement
    // of the owner's; throws DatabaseError when it was refused (as flush()).
    void wait() {
        failedTag_.reset();
        waitForSent();
    }
    // Waits for the piece sent in the background, if any, without a statement
    // of its own and without throwing: for the way out of a failed step, whose
    // transaction is rolled back anyway.
    void settle() noexcept;
    // StopAtFirst: the tag of the row refused in the last failed flush.
    std::optional<qint64> failedTag() const { return failedTag_; }

private:
    struct Target {
        std::unique_ptr<ArrayStatement> statement; // or
        std::unique_ptr<CopyRows> copy;            // the rows are COPY lines
        ArrayColumns rows;                         // held rows, or only the values being set (copy)
        void exec();
        void execRow(int row);
    };
    struct Held {
        int target;
        int row;
        qint64 tag;
    };
    struct Sent;
    void run(const QString& sql);
    std::vector<Refusal> replay();
    void clear();
    bool onlyCopies() const;
    void waitForSent();

    QSqlDatabase db_;
    OnRefusal onRefusal_;
    std::vector<std::unique_ptr<Target>> targets_;
    std::vector<Held> order_;
    std::optional<qint64> failedTag_;
    std::unique_ptr<Sent> sent_;  // the piece being written in the background
    platform::SideThread writer_; // last: ends before what it writes
};

} // namespace zendra::catalogue

// New rows of the import's product step held on SQLite and written kRows at a
// time by one INSERT with as many rows of values: the engine then opens its
// cursors, finds the table's end and closes its statement once per piece
// instead of once per row, which was about a third of the cost of an insert.
//
// A piece runs inside a savepoint. When the engine refuses it, the piece is
// rolled back to the savepoint and its rows are written again one by one in
// the order they were held, so the refusal belongs to one row: failedTag()
// names it and the error is thrown.
//
// send() lets the engine store a piece while the caller builds the next one:
// the piece is written by a thread of its own and send() returns at once.
// Until that piece is settled (the next send(), flush() or settle()) the
// connection belongs to that thread: the owner runs no statement of its own,
// and calls settle() before its transaction ends on any path.
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "platform/side_thread.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace zendra::catalogue::import {

class SqliteHeldRows {
public:
    static constexpr int kRows = 64;        // rows of one statement
    static constexpr int kPieceRows = 1024; // rows of a target in one piece

    explicit SqliteHeldRows(sqlite3* db);
    ~SqliteHeldRows();
    SqliteHeldRows(const SqliteHeldRows&) = delete;
    SqliteHeldRows& operator=(const SqliteHeldRows&) = delete;

    // "INSERT INTO t (columns) " and "(values)" of a one-row insert with
    // positional parameters; returns the target's number. Throws DatabaseError.
    int addTarget(const QString& head, const QString& values);

    // Values of the row being built; they stay set for the rows after it until
    // set again, like bound values.
    void set(int target, int position, qint64 value);
    void set(int target, int position, double value);
    void set(int target, int position, const QString& value);
    // Holds the row being built, tagged with the caller's source line.
    void hold(int target, qint64 tag);
    int heldRows() const { return int(order_.size()); }
    // True when every target that holds rows has a whole piece, or one of
    // them has two: time to send.
    bool full() const;

    // As in catalogue::HeldRows: flush() writes and waits, send() writes in
    // the background, wait() waits for such a piece (throwing its refusal) and
    // settle() waits without a statement or an error.
    void flush();
    void send();
    void wait();
    void settle() noexcept;
    // The tag of the row refused in the last failed flush.
    std::optional<qint64> failedTag() const { return failedTag_; }

private:
    struct Rows;
    struct Target;
    struct Sent;
    struct Held {
        int target;
        int row;
        qint64 tag;
    };
    void run(const char* sql);
    void clear();
    void waitForSent();
    void rollBackAndReplay(const std::vector<Rows>& rows, const std::vector<Held>& order);

    sqlite3* db_;
    std::vector<std::unique_ptr<Target>> targets_;
    std::vector<Held> order_;
    std::optional<qint64> failedTag_;
    std::unique_ptr<Sent> sent_;  // the piece being written in the background
    platform::SideThread writer_; // last: ends before what it writes
};

} // namespace zendra::catalogue::import

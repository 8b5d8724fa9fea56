// The SQLite engine's own statement interface under a QtSql connection, for the
// few hot paths where QtSql's per-column work (names, declared types, a record
// per run) costs more than the statement: bulk writes, wide rows read often.
//
// Threads: the connection's thread.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

namespace zendra::catalogue {

// The handle under a SQLite connection, or null on other engines.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// How long a statement waits for another connection's lock before it fails
// with "database is locked".
constexpr int kSqliteLockWaitMs = 5000;

// Waits for another connection's lock in short steps that grow (20 µs to 2 ms)
// instead of SQLite's own 1, 2, 5, 10 ms..., since writes here mostly end
// within a millisecond; gives up after kSqliteLockWaitMs in all.
void waitForLocksBriefly(sqlite3* handle);

// One prepared statement, finalised with the object. Throws DatabaseError.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* handle, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int position, std::int64_t value); // positions count from 1
    void bind(int position, const QByteArray& utf8);
    void reset(); // to run again; bound values stay
    bool next();  // false when there is no further row
    int columnCount() const;
    // The column as QtSql's SQLite driver gives it: qlonglong, double, QString,
    // QByteArray, or a null QVariant.
    QVariant value(int column) const;
    // For reading columns with the engine's own functions.
    sqlite3_stmt* raw() const { return statement_; }

private:
    [[noreturn]] void fail() const;

    sqlite3* handle_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace zendra::catalogue

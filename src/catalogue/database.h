// The catalogue database: where it lives (an SQLite file or a PostgreSQL database
// named by a URL) and the connections to it. QtSql connections belong to the
// thread that opened them, so every thread that touches the database opens its own
// `Connection` through `Database::connect()`; a job thread never borrows the GUI's.
//
// Threads: `DatabaseLocation` and `Database` are immutable values, usable from any
// thread. A `Connection` may be used and destroyed only on the thread that made it.
#pragma once

#include "catalogue/dialect.h"
#include "catalogue/sql_trace.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace zendra::catalogue {

class ConnectionShelf;

// Name of the SQLite database file inside BASEDIR (and inside the Backup folder).
inline constexpr const char* kSqliteFileName = "orvane.db";

struct DatabaseLocation {
    Engine engine = Engine::SQLite;
    QString sqliteFile; // SQLite: the database file

    // PostgreSQL
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString databaseName;

    // The SQLite file kSqliteFileName inside the directory.
    static DatabaseLocation sqliteIn(const QString& directory);
    // postgresql://user[:password]@host[:port]/dbname (also postgres://). Returns
    // nothing and sets *error when the text is not such a URL.
    static std::optional<DatabaseLocation> fromUrl(const QString& url, QString* error);

    // For messages: the file, or the URL without its password.
    QString describe() const;
};

// One named QtSql connection, removed again when the object goes away (or kept
// for the thread's next connection, see ConnectionSharing).
class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The open connection; copies must not outlive this object.
    QSqlDatabase db() const;
    Engine engine() const { return dialect_.engine(); }
    const Dialect& dialect() const { return dialect_; }
    const QString& name() const { return name_; }

    // Opens the connection again, with the same parameters, when the server
    // has dropped it (restarted, or the session was ended): a statement then
    // fails and so does every later one. True when the connection works
    // (again), with *reopened telling whether it had to be opened again;
    // false, and *error, when it could not be opened.
    bool restoreIfLost(QString* error = nullptr, bool* reopened = nullptr) const;

    // Statements and round trips of this connection so far (ZENDRA_SQL_TRACE);
    // nothing when the counting is off.
    std::optional<SqlCounts> traceCounts() const;

private:
    friend class Database;
    Connection(QString name, Engine engine);

    QString name_;
    Dialect dialect_;
    std::unique_ptr<ConnectionTrace> trace_; // only with ZENDRA_SQL_TRACE
    std::shared_ptr<ConnectionShelf> shelf_;
};

// The database a data module works on; hands out connections.
class Database {
public:
    explicit Database(DatabaseLocation location);

    const DatabaseLocation& location() const { return location_; }
    Engine engine() const { return location_.engine; }
    const Dialect& dialect() const { return dialect_; }

    // Opens a new connection for the calling thread (or hands over the session
    // the thread keeps, see ConnectionSharing). SQLite files are switched to
    // WAL mode; a file that is not a database fails here. On failure returns
    // null and sets *error to the driver's message.
    std::unique_ptr<Connection> connect(QString* error) const;

    // The counts of the connections closed so far (ZENDRA_SQL_TRACE); nothing
    // when the counting is off.
    std::optional<SqlCounts> traceTotals() const;

private:
    friend class ConnectionSharing;

    DatabaseLocation location_;
    Dialect dialect_;
    std::shared_ptr<SqlTraceTotals> trace_;  // shared by the copies; null when off
    std::shared_ptr<ConnectionShelf> shelf_; // shared by the copies
};

// While it lives, a connection of the database closed on this thread leaves its
// session open, when idle, for the thread's next connect(): jobs that run one
// after another on one thread share one session. Made and destroyed on that
// thread; the session still kept is closed with the last such object.
class ConnectionSharing {
public:
    explicit ConnectionSharing(const Database& database);
    ~ConnectionSharing();
    ConnectionSharing(const ConnectionSharing&) = delete;
    ConnectionSharing& operator=(const ConnectionSharing&) = delete;

private:
    std::shared_ptr<ConnectionShelf> shelf_;
};

// One transaction on a connection: begun on construction (throws DatabaseError
// when it cannot begin), rolled back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(const Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit(); // throws DatabaseError

private:
    const Connection& connection_;
    bool open_ = false;
};

} // namespace zendra::catalogue

// Counting of statements and round trips to the database, switched on with
// ZENDRA_SQL_TRACE=1 for the run. On PostgreSQL the count comes from the client
// library's own protocol trace (every message sent and received, also of the
// statements the SQL driver sends by itself); a round trip is each time the
// server answers after the client has sent something. Opening a connection
// adds the exchanges made before the trace can start (TCP, TLS request,
// start-up, the driver's session settings). On SQLite, which runs in the
// process, each statement counts as one round trip. Each connection prints its
// counts when it closes (for a job thread: once per job step) and the totals
// of the database print when the last copy of it goes (at the end of the
// process), all on standard error. When the switch is off nothing is installed
// and nothing is counted.
//
// Threads: a ConnectionTrace belongs to its connection's thread; the totals are
// shared by every connection of one database and take a lock.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdio>
#include <memory>
#include <mutex>

namespace zendra::catalogue {

struct SqlCounts {
    qint64 statements = 0;
    qint64 roundTrips = 0;
};

// The counts of every connection of one database, printed when it goes.
class SqlTraceTotals {
public:
    ~SqlTraceTotals();
    // Null unless ZENDRA_SQL_TRACE is set to a value other than 0.
    static std::shared_ptr<SqlTraceTotals> fromEnvironment();

    void add(const SqlCounts& counts);
    SqlCounts counts() const;

private:
    mutable std::mutex mutex_;
    SqlCounts counts_;
    int connections_ = 0;
};

// The trace of one connection.
class ConnectionTrace {
public:
    ConnectionTrace(QString name, std::shared_ptr<SqlTraceTotals> totals);
    ~ConnectionTrace(); // prints this connection's line and adds it to the totals
    ConnectionTrace(const ConnectionTrace&) = delete;
    ConnectionTrace& operator=(const ConnectionTrace&) = delete;

    // Starts counting on a connection just opened (also one opened again).
    void attach(const QSqlDatabase& db);
    // Stops counting before the connection closes.
    void detach();
    SqlCounts counts();

    // One line of the client library's protocol trace.
    void protocolLine(const char* line, size_t length);
    void statement() { ++counts_.statements, ++counts_.roundTrips; }

private:
    QString name_;
    std::shared_ptr<SqlTraceTotals> totals_;
    SqlCounts counts_;
    bool sent_ = false; // the last message counted went to the server
    std::string pending_;
    FILE* stream_ = nullptr;
    void* pgConnection_ = nullptr;
    void* sqlite_ = nullptr;
};

} // namespace zendra::catalogue

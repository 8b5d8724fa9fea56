// Statement and round-trip counting; see sql_trace.h.
#include "catalogue/sql_trace.h"

#include "catalogue/pg_client.h"
#include "catalogue/sqlite_handle.h"

#include <sqlite3.h>

namespace zendra::catalogue {
namespace {

// This flag goes to setTraceFlags so trace lines carry no timestamps and start with F or B, which
// is what protocolLine reads.
constexpr int kSuppressTimestamps = 1;
// What the SQL driver sends when it opens a session, before the connection is
// handed over: client encoding, date style, bytea output, time zone and the
// check of backslash escapes.
constexpr int kDriverSessionStatements = 5;

// This is the write function of the cookie stream. It hands each chunk to the ConnectionTrace
// given as cookie and reports every byte as written.
ssize_t writeTrace(void* cookie, const char* buffer, size_t size) {
    static_cast<ConnectionTrace*>(cookie)->protocolLine(buffer, size);
    return ssize_t(size);
}

// SQLITE_TRACE_STMT callback, where text is the statement's SQL; it must return 0.
int sqliteStatement(unsigned, void* context, void*, void* text) {
    // Statements of triggers come as comments; they are part of their statement.
    const char* sql = static_cast<const char*>(text);
    // Each top-level statement counts as one statement and one round trip, through statement().
    if (!(sql && sql[0] == '-' && sql[1] == '-'))
        static_cast<ConnectionTrace*>(context)->statement();
    return 0;
}

// Writes one UTF-8 line with the prefix straight to standard error.
void print(const QString& line) {
    const QByteArray text = (QStringLiteral("sql trace: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
}

QString describe(const SqlCounts& counts) {
    return QStringLiteral("%1 statements, %2 round trips")
        .arg(counts.statements)
        .arg(counts.roundTrips);
}

} // namespace

// Runs when the last shared_ptr to the totals goes.
SqlTraceTotals::~SqlTraceTotals() {
    print(QStringLiteral("total: %1 on %2 connections").arg(describe(counts_)).arg(connections_));
}

std::shared_ptr<SqlTraceTotals> SqlTraceTotals::fromEnvironment() {
    const QByteArray value = qgetenv("ZENDRA_SQL_TRACE");
    // An empty value or "0" leaves tracing off; any other value, such as "1" or "yes", turns it
    // on.
    if (value.isEmpty() || value == "0")
        return nullptr;
    return std::make_shared<SqlTraceTotals>();
}

// Each connection trace calls this from its destructor, perhaps on different threads, hence the
// lock. connections_ counts the traces that have ended.
void SqlTraceTotals::add(const SqlCounts& counts) {
    std::lock_guard lock(mutex_);
    counts_.statements += counts.statements;
    counts_.roundTrips += counts.roundTrips;
    ++connections_;
}

SqlCounts SqlTraceTotals::counts() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

ConnectionTrace::ConnectionTrace(QString name, std::shared_ptr<SqlTraceTotals> totals)
    : name_(std::move(name)), totals_(std::move(totals)) {}

// Detaching first stops further callbacks, so the counts printed and added are final.
ConnectionTrace::~ConnectionTrace() {
    detach();
    print(QStringLiteral("%1: %2").arg(name_, describe(counts_)));
    totals_->add(counts_);
}

// Detaching first means a connection opened again keeps no old hook or stream. On SQLite only the
// statement hook is set, with no round-trip estimate.
void ConnectionTrace::attach(const QSqlDatabase& db) {
    detach();
    if (auto* handle = sqliteHandle(db)) {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, sqliteStatement, this);
        sqlite_ = handle;
        return;
    }
    PGconn* connection = pgConnection(db);
    const PgClient* library = pgClient();
    // Neither a SQLite nor a PostgreSQL connection with the client library loaded, so nothing is
    // counted.
    if (!connection || !library)
        return;
    // TCP, the TLS request (and handshake), the start-up with its authentication
    // exchange, and the driver's session statements.
    counts_.roundTrips += 3 + library->sslInUse(connection) +
                          library->connectionUsedPassword(connection) + kDriverSessionStatements;
    counts_.statements += kDriverSessionStatements;
    // A stdio stream whose writes go to writeTrace; only the write function is set.
    stream_ = fopencookie(this, "w", {nullptr, writeTrace, nullptr, nullptr});
    if (!stream_)
        return;
    // Line buffering hands each finished trace line to protocolLine at once.
    setvbuf(stream_, nullptr, _IOLBF, 0);
    library->trace(connection, stream_);
    library->setTraceFlags(connection, kSuppressTimestamps);
    pgConnection_ = connection;
    // Cleared so a server message right after attach only counts after something traced was sent.
    sent_ = false;
}

// Each part clears its pointer, so a second call does nothing.
void ConnectionTrace::detach() {
    if (sqlite_) {
        sqlite3_trace_v2(static_cast<sqlite3*>(sqlite_), 0, nullptr, nullptr);
        sqlite_ = nullptr;
    }
    if (stream_) {
        const PgClient* library = pgClient();
        // Untraced before fclose so the library never writes to a closed stream.
        if (pgConnection_ && library)
            library->untrace(static_cast<PGconn*>(pgConnection_));
        std::fclose(stream_);
        stream_ = nullptr;
        pgConnection_ = nullptr;
    }
}

SqlCounts ConnectionTrace::counts() {
    // The flush pushes buffered trace text through writeTrace, so the counts cover all of it.
    if (stream_)
        std::fflush(stream_);
    return counts_;
}

void ConnectionTrace::protocolLine(const char* text, size_t length) {
    // Chunks may split lines; pending_ keeps the unfinished tail until its newline arrives.
    pending_.append(text, length);
    size_t start = 0;
    for (size_t end = pending_.find('\n'); end != std::string::npos;
         start = end + 1, end = pending_.find('\n', start)) {
        // "F<tab>length<tab>Message ..." from the client, "B..." from the server.
        const std::string_view line(pending_.data() + start, end - start);
        if (line.empty())
            continue;
        if (line.front() == 'F') {
            sent_ = true;
            // Searching from 2 skips the "F" and its tab; the message name follows the tab after
            // the length.
            const size_t tab = line.find('\t', 2);
            if (tab != std::string_view::npos) {
                const std::string_view message = line.substr(tab + 1);
                // "Query" (simple protocol) and "Execute" (extended protocol) each count as one
                // statement; Parse, Bind and Sync do not.
                if (message.starts_with("Query") || message.starts_with("Execute"))
                    ++counts_.statements;
            }
        } else if (line.front() == 'B' && sent_) {
            sent_ = false;
            ++counts_.roundTrips;
        }
    }
    // Drops only the complete lines.
    pending_.erase(0, start);
}

} // namespace zendra::catalogue

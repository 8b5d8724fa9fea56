// Statement and round-trip counting; see sql_trace.h.
#include "catalogue/sql_trace.h"

#include <QSqlDriver>
#include <QVariant>

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstring>

namespace zendra::catalogue {
namespace {

// The client library is loaded by the SQL driver; its trace functions are taken
// from there only when tracing is on, so nothing links against it.
struct ClientLibrary {
    using Trace = void (*)(void*, FILE*);
    using Untrace = void (*)(void*);
    using Flags = void (*)(void*, int);
    using Ask = int (*)(const void*);
    Trace trace = nullptr;
    Untrace untrace = nullptr;
    Flags flags = nullptr;
    Ask sslInUse = nullptr;
    Ask usedPassword = nullptr;

    static ClientLibrary load() {
        ClientLibrary library;
        void* handle = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            return library;
        library.trace = reinterpret_cast<Trace>(dlsym(handle, "PQtrace"));
        library.untrace = reinterpret_cast<Untrace>(dlsym(handle, "PQuntrace"));
        library.flags = reinterpret_cast<Flags>(dlsym(handle, "PQsetTraceFlags"));
        library.sslInUse = reinterpret_cast<Ask>(dlsym(handle, "PQsslInUse"));
        library.usedPassword = reinterpret_cast<Ask>(dlsym(handle, "PQconnectionUsedPassword"));
        dlclose(handle); // still loaded by the driver
        return library;
    }
    bool usable() const { return trace && untrace && flags && sslInUse && usedPassword; }
};

constexpr int kSuppressTimestamps = 1;
// What the SQL driver sends when it opens a session, before the connection is
// handed over: client encoding, date style, bytea output, time zone and the
// check of backslash escapes.
constexpr int kDriverSessionStatements = 5;

template <typename T>
T* driverHandle(const QSqlDatabase& db, const char* typeName, const char* alsoNamed = "") {
    const QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // The client library's connection is known by its typedef's name or its struct's.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), typeName) != 0 && qstrcmp(handle.typeName(), alsoNamed) != 0))
        return nullptr;
    return *static_cast<T* const*>(handle.constData());
}

ssize_t writeTrace(void* cookie, const char* buffer, size_t size) {
    static_cast<ConnectionTrace*>(cookie)->protocolLine(buffer, size);
    return ssize_t(size);
}

int sqliteStatement(unsigned, void* context, void*, void* text) {
    // Statements of triggers come as comments; they are part of their statement.
    const char* sql = static_cast<const char*>(text);
    if (!(sql && sql[0] == '-' && sql[1] == '-'))
        static_cast<ConnectionTrace*>(context)->statement();
    return 0;
}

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

SqlTraceTotals::~SqlTraceTotals() {
    print(QStringLiteral("total: %1 on %2 connections").arg(describe(counts_)).arg(connections_));
}

std::shared_ptr<SqlTraceTotals> SqlTraceTotals::fromEnvironment() {
    const QByteArray value = qgetenv("ZENDRA_SQL_TRACE");
    if (value.isEmpty() || value == "0")
        return nullptr;
    return std::make_shared<SqlTraceTotals>();
}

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

ConnectionTrace::~ConnectionTrace() {
    detach();
    print(QStringLiteral("%1: %2").arg(name_, describe(counts_)));
    totals_->add(counts_);
}

void ConnectionTrace::attach(const QSqlDatabase& db) {
    detach();
    if (auto* handle = driverHandle<sqlite3>(db, "sqlite3*")) {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, sqliteStatement, this);
        sqlite_ = handle;
        return;
    }
    void* connection = driverHandle<void>(db, "PGconn*", "pg_conn*");
    const ClientLibrary library = ClientLibrary::load();
    if (!connection || !library.usable())
        return;
    // TCP, the TLS request (and handshake), the start-up with its authentication
    // exchange, and the driver's session statements.
    counts_.roundTrips += 3 + library.sslInUse(connection) + library.usedPassword(connection) +
                          kDriverSessionStatements;
    counts_.statements += kDriverSessionStatements;
    stream_ = fopencookie(this, "w", {nullptr, writeTrace, nullptr, nullptr});
    if (!stream_)
        return;
    setvbuf(stream_, nullptr, _IOLBF, 0);
    library.trace(connection, stream_);
    library.flags(connection, kSuppressTimestamps);
    pgConnection_ = connection;
    sent_ = false;
}

void ConnectionTrace::detach() {
    if (sqlite_) {
        sqlite3_trace_v2(static_cast<sqlite3*>(sqlite_), 0, nullptr, nullptr);
        sqlite_ = nullptr;
    }
    if (stream_) {
        if (pgConnection_)
            ClientLibrary::load().untrace(pgConnection_);
        std::fclose(stream_);
        stream_ = nullptr;
        pgConnection_ = nullptr;
    }
}

SqlCounts ConnectionTrace::counts() {
    if (stream_)
        std::fflush(stream_);
    return counts_;
}

void ConnectionTrace::protocolLine(const char* text, size_t length) {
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
            const size_t tab = line.find('\t', 2);
            if (tab != std::string_view::npos) {
                const std::string_view message = line.substr(tab + 1);
                if (message.starts_with("Query") || message.starts_with("Execute"))
                    ++counts_.statements;
            }
        } else if (line.front() == 'B' && sent_) {
            sent_ = false;
            ++counts_.roundTrips;
        }
    }
    pending_.erase(0, start);
}

} // namespace zendra::catalogue

// The client library's calls; see pg_client.h.
#include "catalogue/pg_client.h"

#include <QSqlDriver>
#include <QVariant>

#include <mutex>

#include <dlfcn.h>

namespace zendra::catalogue {
namespace {

// Casts the symbol to the target's function pointer type; false when the library lacks that name.
template <typename F> bool take(void* library, const char* name, F& target) {
    target = reinterpret_cast<F>(::dlsym(library, name));
    return target != nullptr;
}

bool load(PgClient& calls) {
    // RTLD_NOLOAD returns a handle only when the library is already mapped, so this never loads
    // libpq itself; before the driver has loaded it, this returns false.
    void* library = ::dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return false;
    // The reference is kept: the calls stay valid whatever the driver does.
    return take(library, "PQexec", calls.exec) &&
           take(library, "PQresultStatus", calls.resultStatus) &&
           take(library, "PQresultErrorField", calls.resultErrorField) &&
           take(library, "PQerrorMessage", calls.errorMessage) &&
           take(library, "PQputCopyData", calls.putCopyData) &&
           take(library, "PQputCopyEnd", calls.putCopyEnd) &&
           take(library, "PQgetResult", calls.getResult) && take(library, "PQclear", calls.clear) &&
           take(library, "PQtrace", calls.trace) && take(library, "PQuntrace", calls.untrace) &&
           take(library, "PQsetTraceFlags", calls.setTraceFlags) &&
           take(library, "PQsslInUse", calls.sslInUse) &&
           take(library, "PQconnectionUsedPassword", calls.connectionUsedPassword) &&
           take(library, "PQstatus", calls.status) &&
           take(library, "PQtransactionStatus", calls.transactionStatus) &&
           take(library, "PQsocket", calls.socket);
}

} // namespace

const PgClient* pgClient() {
    static std::mutex mutex;
    static PgClient calls;
    static bool loaded = false;
    std::lock_guard lock(mutex);
    // Loading is retried on each call until it succeeds, so a PostgreSQL connection opened later
    // makes the calls available. The mutex guards these statics across threads.
    if (!loaded)
        loaded = load(calls);
    return loaded ? &calls : nullptr;
}

PGconn* pgConnection(const QSqlDatabase& db) {
    const QSqlDriver* driver = db.driver();
    // Without a driver, or with a driver other than QPSQL, there is no libpq connection.
    if (!driver || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    // The driver's metatype names libpq's typedef or the struct behind it.
    const QVariant handle = driver->handle();
    // The type name is checked first, so the cast below only reads a variant that really holds a
    // connection pointer.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The variant stores the pointer itself, so constData points to a PGconn*.
    return *static_cast<PGconn* const*>(handle.constData());
}

} // namespace zendra::catalogue

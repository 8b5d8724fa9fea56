// The PostgreSQL client library under QtSql's PostgreSQL driver: the few calls
// the program makes on a driver's connection itself (COPY, protocol tracing,
// the session's transaction state). The calls are taken from the library the
// driver loaded, so nothing links against it and a process on SQLite never
// maps it.
//
// Threads: pgClient() from any thread; a connection's calls on its own thread.
#pragma once

#include <QSqlDatabase>

#include <libpq-fe.h>

namespace zendra::catalogue {

struct PgClient {
    decltype(&::PQexec) exec = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQresultErrorField) resultErrorField = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQputCopyData) putCopyData = nullptr;
    decltype(&::PQputCopyEnd) putCopyEnd = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQtrace) trace = nullptr;
    decltype(&::PQuntrace) untrace = nullptr;
    decltype(&::PQsetTraceFlags) setTraceFlags = nullptr;
    decltype(&::PQsslInUse) sslInUse = nullptr;
    decltype(&::PQconnectionUsedPassword) connectionUsedPassword = nullptr;
    decltype(&::PQstatus) status = nullptr;
    decltype(&::PQtransactionStatus) transactionStatus = nullptr;
    decltype(&::PQsocket) socket = nullptr;
};

// The calls, or null until a PostgreSQL connection has loaded the library (or
// when a call is missing from it).
const PgClient* pgClient();

// The client library's connection under a QtSql connection; null on SQLite
// and when the connection is not open.
PGconn* pgConnection(const QSqlDatabase& db);

} // namespace zendra::catalogue

// Statements of the jobs in one round trip. The PostgreSQL driver runs a
// statement with bound values as three exchanges (prepare, execute, deallocate);
// over a WAN link each costs a full round trip, several per device and step. On
// PostgreSQL the values are therefore written into the statement's text exactly
// as the driver writes them for the execute, and the text goes as one simple
// query; on SQLite, in the process, the values stay bound.
//
// Threads: the connection's thread. Throws DatabaseError like runSql.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace zendra::catalogue {

// True when values are written into the text (PostgreSQL).
bool inlinesValues(const QSqlDatabase& db);

// `sql` with every `?` outside quotes replaced by the next value's literal.
QString withLiterals(const QSqlDatabase& db, const QString& sql, const QVariantList& params);

// runSql in one round trip where the engine is a server.
QSqlQuery runSqlOnce(const QSqlDatabase& db, const QString& sql, const QVariantList& params);

} // namespace zendra::catalogue

// Statements with positional values sent in one round trip. The PostgreSQL
// driver runs a statement with bound values as PREPARE, EXECUTE and
// DEALLOCATE: three round trips, which over a WAN link cost more than the
// statement itself. The values are written into the text instead, as the
// same literals the driver would hand to EXECUTE; whole numbers go quoted, so
// that, like a bound value, the server types them from their place (an
// integer compared with a text column still works). SQLite runs in the
// process and keeps its prepared statements.
//
// Threads: the connection's thread.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

namespace zendra::catalogue {

// `sql` with each `?` outside quotes and comments replaced by the literal of
// the next value; nothing when the marks and the values do not pair up.
std::optional<QString> withInlineValues(const QSqlDatabase& db, const QString& sql,
                                        const QVariantList& values);

// True where values go into the text (PostgreSQL).
bool inlinesValues(const QSqlDatabase& db);

// Runs `sql` with its positional values on `query` (made on `db`): inline on
// PostgreSQL, prepared and bound elsewhere. False on failure, the error on
// the query.
bool execWithValues(QSqlQuery& query, const QSqlDatabase& db, const QString& sql,
                    const QVariantList& values);

} // namespace zendra::catalogue

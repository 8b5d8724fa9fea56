// Small SQL helpers of the catalogue operations: row inserts and single-value
// queries (and the transaction guard of sql_transaction.h). Everything here belongs to the
// thread of the connection it is given and throws DatabaseError on failure.
#pragma once

#include "catalogue/dialect.h"
#include "catalogue/operations/sql_transaction.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace zendra::catalogue {

// An empty text, not NULL.
inline QString emptyText() {
    return QStringLiteral("");
}

// The time a write stamps into TPLU.CHANGED: UTC, so that the text SQLite
// keeps sorts as time does. One write of many PLUs takes one time.
inline QDateTime pluChangeTime() {
    return QDateTime::currentDateTimeUtc();
}
// The same instant as an SQL constant, for statements that carry their
// constants in the text (bulk inserts); stored as a bound value would be.
inline QString pluChangeLiteral(const QDateTime& time) {
    return QLatin1Char('\'') + time.toUTC().toString(Qt::ISODateWithMs) + QLatin1Char('\'');
}

// A stored change time as ISO 8601 UTC text; a null text for NULL. Both
// engines keep the UTC wall time, whatever zone the value comes back in.
inline QString pluChangeText(const QVariant& stored) {
    if (stored.isNull())
        return QString();
    QDateTime time = stored.toDateTime();
    time.setTimeSpec(Qt::UTC);
    return time.toString(Qt::ISODateWithMs);
}

// insert into TABLE (columns) values (?, ...).
void insertRow(const QSqlDatabase& db, const QString& table, const QStringList& columns,
               const QVariantList& values);

// The first column of the first row; nullopt when there is no row or it is NULL.
std::optional<QVariant> singleValue(const QSqlDatabase& db, const QString& sql,
                                    const QVariantList& params = {});

// True when the statement returns at least one row.
bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

} // namespace zendra::catalogue

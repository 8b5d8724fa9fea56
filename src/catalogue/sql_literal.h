// A value written into a statement's text the way the SQL driver writes it for
// a bound value. The PostgreSQL driver prepares a statement, executes it with
// its values formatted exactly so, and deallocates it again: three round trips
// where a statement of the start-up path needs one.
//
// Threads: the connection's thread.
#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QString>
#include <QVariant>

namespace zendra::catalogue {

inline QString sqlLiteral(const QSqlDatabase& db, const QVariant& value) {
    QSqlField field(QString(), value.metaType());
    field.setValue(value);
    return db.driver()->formatValue(field);
}

} // namespace zendra::catalogue

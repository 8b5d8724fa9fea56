// Test helper: a text dump of the working tables (columns with types, index
// names, row counts) to compare a database before and after a check.
#pragma once

#include "catalogue/database.h"

#include <QStringList>

namespace zendra::test {

inline QStringList schemaDump(const catalogue::Connection& connection) {
    const catalogue::Dialect& dialect = connection.dialect();
    const QSqlDatabase db = connection.db();
    QStringList dump;
    for (const QString& table : dialect.tables(db, QString())) {
        dump << QStringLiteral("table ") + table.toLower();
        for (const catalogue::ColumnInfo& column : dialect.columns(db, QString(), table))
            dump << QStringLiteral("  %1 %2").arg(column.name.toLower(), column.declaredType);
        for (const QString& index : dialect.indexes(db, QString(), table))
            dump << QStringLiteral("  index ") + index.toLower();
        QSqlQuery count = catalogue::runSql(db, QStringLiteral("SELECT count(*) FROM ") + table);
        count.next();
        dump << QStringLiteral("  rows %1").arg(count.value(0).toInt());
    }
    return dump;
}

} // namespace zendra::test

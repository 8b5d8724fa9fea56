// Small SQL helpers; see sql_support.h.
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>

namespace zendra::catalogue {

// One ? per column; `values` must match the columns in count and order.
void insertRow(const QSqlDatabase& db, const QString& table, const QStringList& columns,
               const QVariantList& values) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    runSql(db,
           QStringLiteral("insert into %1 (%2) values (%3)")
               .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
           values);
}

std::optional<QVariant> singleValue(const QSqlDatabase& db, const QString& sql,
                                    const QVariantList& params) {
    QSqlQuery query = runSql(db, sql, params);
    // No row and a NULL value both give nullopt, so the caller cannot tell them apart.
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0);
}

bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QSqlQuery query = runSql(db, sql, params);
    // Only the first row is fetched; the rest are never read.
    return query.next();
}

} // namespace zendra::catalogue

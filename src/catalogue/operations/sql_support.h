// Small SQL helpers of the catalogue operations: row inserts and single-value
// queries (and the transaction guard of sql_transaction.h). Everything here belongs to the
// thread of the connection it is given and throws DatabaseError on failure.
#pragma once

#include "catalogue/dialect.h"
#include "catalogue/operations/sql_transaction.h"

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

// insert into TABLE (columns) values (?, ...).
void insertRow(const QSqlDatabase& db, const QString& table, const QStringList& columns,
               const QVariantList& values);

// The first column of the first row; nullopt when there is no row or it is NULL.
std::optional<QVariant> singleValue(const QSqlDatabase& db, const QString& sql,
                                    const QVariantList& params = {});

// True when the statement returns at least one row.
bool hasRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

} // namespace zendra::catalogue

// Secondary indexes set aside for a bulk load; see deferred_indexes.h.
#include "catalogue/import/deferred_indexes.h"

#include "catalogue/schema.h"

namespace zendra::catalogue::import {

DeferredIndexes::DeferredIndexes(const QSqlDatabase& db, const Dialect& dialect,
                                 const QString& table) {
    const TableDef* definition = findTable(table);
    if (dialect.engine() != Engine::SQLite || !definition)
        return;
    db_ = db;
    for (const IndexDef& index : definition->indexes) {
        if (index.primary || index.unique)
            continue;
        const QString name = physicalIndexName(*definition, index);
        QSqlQuery exists = runSql(
            db_, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
            {name});
        const bool present = exists.next();
        exists.finish(); // an open read keeps the schema locked
        if (!present)
            continue;
        TableDef single{definition->name, definition->fields, {index}, definition->hasBackup};
        const QStringList create = createIndexSql(single, dialect, QString());
        // The name comes from the catalogue's own definitions, never from outside.
        runSql(db_, QStringLiteral("DROP INDEX \"%1\"").arg(name));
        creates_ << create;
    }
}

void DeferredIndexes::rebuild() {
    for (const QString& create : creates_)
        runSql(db_, create);
    creates_.clear();
}

} // namespace zendra::catalogue::import

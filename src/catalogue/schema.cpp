// SQL that creates the catalogue tables and their indexes; see schema.h.
#include "catalogue/schema.h"

namespace zendra::catalogue {

// Linear scan in table order, with names compared without regard to case. The pointer points into
// `fields`, so it stays valid only while this definition and its vector are unchanged.
const FieldDef* TableDef::field(const QString& fieldName) const {
    for (const FieldDef& field : fields) {
        if (field.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

// Keeps table order. With `withUpgradeFields` false, the fields that an upgrade adds are dropped.
QStringList TableDef::fieldNames(bool withUpgradeFields) const {
    QStringList names;
    for (const FieldDef& field : fields) {
        if (withUpgradeFields || !field.addedByUpgrade)
            names << field.name;
    }
    return names;
}

// The pointer points into the vector that catalogueTables() returns.
const TableDef* findTable(const QString& name) {
    for (const TableDef& table : catalogueTables()) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

// Each column is its name, the dialect's type for the field's type and size, and NOT NULL when the
// field is required. Keys are left to the indexes that createIndexSql makes.
QString createTableSql(const TableDef& table, const Dialect& dialect, const QString& schema,
                       bool withUpgradeFields) {
    QStringList columns;
    for (const FieldDef& field : table.fields) {
        if (field.addedByUpgrade && !withUpgradeFields)
            continue;
        QString column = field.name + QLatin1Char(' ') + dialect.columnType(field.type, field.size);
        if (field.required)
            column += QStringLiteral(" NOT NULL");
        columns << column;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(Dialect::qualified(schema, table.name), columns.join(QStringLiteral(", ")));
}

// A primary index takes the suffix PK and any other index its catalogue name: TPLU with Indx2
// gives TPLU_Indx2.
QString physicalIndexName(const TableDef& table, const IndexDef& index) {
    return table.name + QLatin1Char('_') + (index.primary ? QStringLiteral("PK") : index.name);
}

// Makes one statement per index in the order of `indexes`, so statement i belongs to index i; the
// start-up check relies on that. Case-insensitive keys use COLLATE NOCASE on SQLite and the
// expression lower(column) on PostgreSQL.
QStringList createIndexSql(const TableDef& table, const Dialect& dialect, const QString& schema) {
    const bool sqlite = dialect.engine() == Engine::SQLite;
    QStringList statements;
    for (const IndexDef& index : table.indexes) {
        QStringList keys;
        for (const QString& column : index.columns) {
            const FieldDef* field = table.field(column);
            // A key column that the definition does not know counts as not text, so it is never
            // folded.
            const bool text = field && (field->type == FieldType::Text);
            QString key = column;
            if (index.caseInsensitive && text)
                key = sqlite ? column + QStringLiteral(" COLLATE NOCASE")
                             : QStringLiteral("lower(%1)").arg(column);
            if (index.descending)
                key += QStringLiteral(" DESC");
            keys << key;
        }
        const QString unique = index.unique ? QStringLiteral("UNIQUE ") : QString();
        const QString name = physicalIndexName(table, index);
        // SQLite puts the schema on the index name, PostgreSQL on the table.
        const QString sql = sqlite ? QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                         .arg(unique, Dialect::qualified(schema, name), table.name,
                                              keys.join(QStringLiteral(", ")))
                                   : QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                                         .arg(unique, name, Dialect::qualified(schema, table.name),
                                              keys.join(QStringLiteral(", ")));
        statements << sql;
    }
    return statements;
}

} // namespace zendra::catalogue

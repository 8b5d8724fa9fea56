// The start-up check's quick look; see schema_check_quick.h.
#include "catalogue/schema_check_quick.h"

#include "catalogue/backup.h"
#include "catalogue/schema.h"
#include "catalogue/users_password.h"

#include <QHash>
#include <QSet>

namespace zendra::catalogue {
namespace {

// Rows of (kind, table, name, detail): 'c' a column and its declared type, 'i'
// an index, 'p' a stored password, 's' the backup schema. Names in lower case.
QString lookSql(Engine engine) {
    if (engine == Engine::SQLite)
        return QStringLiteral(
            "SELECT 'c', lower(m.name), lower(p.name), p.type FROM sqlite_master m "
            "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' "
            "UNION ALL SELECT 'i', lower(m.name), lower(l.name), '' FROM sqlite_master m "
            "JOIN pragma_index_list(m.name) l WHERE m.type = 'table' "
            "UNION ALL SELECT 'p', '', '', UserPassword FROM USERS");
    // PostgreSQL branch: columns of plain and partitioned tables in the current schema, without
    // system columns (attnum ≤ 0) or dropped ones. format_type keeps the width, e.g. "character
    // varying(255)", which the password check below parses. Only index names are lowered here;
    // table and column names come as stored, so matching relies on them being lower case.
    return QStringLiteral(
               "SELECT 'c', c.relname::text, a.attname::text, "
               "format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
               "JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = "
               "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
               "AND a.attnum > 0 AND NOT a.attisdropped "
               "UNION ALL SELECT 'i', tablename::text, lower(indexname), '' FROM pg_indexes "
               "WHERE schemaname = current_schema() "
               "UNION ALL SELECT 'p', '', '', UserPassword FROM USERS "
               "UNION ALL SELECT 's', nspname::text, '', '' FROM pg_namespace WHERE nspname = "
               "'%1'")
        .arg(QLatin1String(kBackupSchema));
}

struct TableLook {
    QHash<QString, QString> columns; // name -> declared type
    QSet<QString> indexes;
};

} // namespace

// Every row goes into per-table column and index sets, then catalogueTables() is walked and the
// first difference returns. upToDate is set only when every table, field and index is found. Types
// are compared by family, so a text column of another width still passes; the one width this look
// checks is USERS.UserPassword on PostgreSQL.
QuickSchemaLook lookAtSchema(const Connection& connection) {
    QuickSchemaLook look;
    QHash<QString, TableLook> tables;
    bool plainPassword = false;
    try {
        QSqlQuery rows = runSql(connection.db(), lookSql(connection.engine()));
        while (rows.next()) {
            const QString kind = rows.value(0).toString();
            if (kind == QLatin1String("c"))
                tables[rows.value(1).toString()].columns.insert(rows.value(2).toString(),
                                                                rows.value(3).toString());
            else if (kind == QLatin1String("i"))
                tables[rows.value(1).toString()].indexes.insert(rows.value(2).toString());
            else if (kind == QLatin1String("p"))
                plainPassword = plainPassword || !isPasswordHash(rows.value(3).toString());
            else if (kind == QLatin1String("s"))
                look.backupSchemaExists = true;
        }
    } catch (const DatabaseError&) {
        // A failed query leaves upToDate false, while backupSchemaExists keeps whatever the rows
        // read before the error set.
        return look;
    }
    // One stored value that isPasswordHash rejects is enough to send start-up through the full
    // check.
    if (plainPassword)
        return look;
    const Dialect& dialect = connection.dialect();
    for (const TableDef& table : catalogueTables()) {
        const auto found = tables.constFind(table.name.toLower());
        if (found == tables.constEnd())
            return look;
        for (const FieldDef& field : table.fields) {
            const auto column = found->columns.constFind(field.name.toLower());
            if (column == found->columns.constEnd() ||
                dialect.familyOfDeclared(*column) != Dialect::familyOf(field.type))
                return look;
        }
        for (const IndexDef& index : table.indexes) {
            if (!found->indexes.contains(physicalIndexName(table, index).toLower()))
                return look;
        }
    }
    // An older server database kept shorter passwords than a hash needs.
    if (connection.engine() == Engine::PostgreSQL) {
        const QString type =
            tables.value(QStringLiteral("users")).columns.value(QStringLiteral("userpassword"));
        const qsizetype open = type.indexOf(QLatin1Char('('));
        // Example: "character varying(50)" gives "50)" after the bracket, chopped to "50", and 50
        // < kPasswordWidth fails the look. A type with no bracket, such as "text", skips the test.
        if (open >= 0 && type.mid(open + 1).chopped(1).toInt() < kPasswordWidth)
            return look;
    }
    look.upToDate = true;
    return look;
}

} // namespace zendra::catalogue

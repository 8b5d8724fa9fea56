// The catalogue's tables: every field with its type, size and required flag, every
// index, and the SQL that creates them on either engine. This is the one definition
// the start-up check, the backup copy and the maintenance run work from.
//
// Threads: the definitions are immutable and may be read from any thread.
#pragma once

#include "catalogue/dialect.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zendra::catalogue {

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;          // Text length in characters
    bool required = false; // NOT NULL when the table is created
    // Not in the table's creation list: an upgrade step adds it, also to a new table.
    bool addedByUpgrade = false;
};

struct IndexDef {
    QString name;        // as the catalogue names it ("Indx2"); "" for the primary index
    QStringList columns; // in key order
    bool primary = false;
    bool unique = false;
    bool descending = false;
    bool caseInsensitive = false; // applies to the text columns of the key
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;  // in table order
    std::vector<IndexDef> indexes; // primary first
    bool hasBackup = true;         // part of the backup copy

    const FieldDef* field(const QString& name) const;
    QStringList fieldNames(bool withUpgradeFields = true) const;
};

// The 30 tables in the order the start-up check visits them.
const std::vector<TableDef>& catalogueTables();
// The definition of one table (names compare without regard to case); null if unknown.
const TableDef* findTable(const QString& name);

// The 24 tables of the backup copy in copy order.
QStringList backupTableOrder();
// The tables of the maintenance run in their order.
QStringList maintenanceTableOrder();

// CREATE TABLE for the table in `schema` ("" = working tables). With
// `withUpgradeFields` false the fields that an upgrade adds are left out.
QString createTableSql(const TableDef& table, const Dialect& dialect, const QString& schema,
                       bool withUpgradeFields);
// CREATE INDEX statements, primary first. Index names get the table name as prefix
// because both engines keep index names per schema, not per table.
QStringList createIndexSql(const TableDef& table, const Dialect& dialect, const QString& schema);
QString physicalIndexName(const TableDef& table, const IndexDef& index);

// The fixed rows of `functions`, written when the table is created empty.
struct FunctionRow {
    int number;
    QString name;
};
const std::vector<FunctionRow>& functionRows();

// Key values of `ScaleKbrd`: a PLU number, or kFunctionKeyBase + a function number.
inline constexpr int kFunctionKeyBase = 10000000;

} // namespace zendra::catalogue

// The start-up check of the catalogue tables: visits the 29 tables in their fixed
// order; creates a missing table with its fields (and the fixed rows of
// `functions`), checks the column types of an existing one, runs the table's
// upgrade steps (adding missing columns, recognised by listing the table's
// columns, and filling them), and creates the indexes a table lacks. Each
// table's work is one transaction, so a failed table leaves nothing half made.
// A table that another workstation holds is reported as locked. A database
// that one look at its catalogue finds as the definitions say is left as it is
// (schema_check_quick.h).
//
// Threads: runs on the thread that owns the connection.
#pragma once

#include "catalogue/database.h"
#include "platform/error_report.h"

#include <QStringList>

#include <optional>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

struct TableDef;

class SchemaCheck {
public:
    // `barFormat`: the value filled into BAR_TYPE of existing PLUs when an old
    // `TPLU` gets the column (setting BarFormat of key Plu, 0 when missing).
    SchemaCheck(const Connection& connection, const localisation::TLanguageConvertor& texts,
                int barFormat);

    // Checks every table; stops at the first failing table. False on failure,
    // with failure() telling what and why.
    bool run();

    // What the check changed, one line each ("created table TPLU", ...); empty
    // when the database was already up to date.
    const QStringList& actions() const { return actions_; }
    const std::optional<platform::ErrorReport>& failure() const { return failure_; }
    // PostgreSQL: the schema of the backup copy was there at the check.
    bool backupSchemaExists() const { return backupSchemaExists_; }

    // The text that names a table in a failed check ("Checking PLU table"),
    // empty for `functions`.
    static QString checkText(const QString& table, const localisation::TLanguageConvertor& texts);

private:
    void checkTable(const TableDef& table);
    void upgradeUserPasswords(QStringList& done);
    bool isLocked(const QString& table);

    const Connection& connection_;
    const localisation::TLanguageConvertor& texts_;
    int barFormat_;
    QStringList actions_;
    std::optional<platform::ErrorReport> failure_;
    bool backupSchemaExists_ = false;
};

} // namespace zendra::catalogue

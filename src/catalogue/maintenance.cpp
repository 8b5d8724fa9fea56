// Maintenance run of the catalogue tables; see maintenance.h.
#include "catalogue/maintenance.h"

#include "catalogue/database_errors.h"
#include "catalogue/schema.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {

Maintenance::Maintenance(const Connection& connection,
                         const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors)
    : connection_(connection), texts_(texts), errors_(errors) {}

// Walks maintenanceTableOrder, reindexing each table. On PostgreSQL each table is vacuumed right
// after its reindex; on SQLite a single VACUUM runs after every reindex. The first DatabaseError
// is reported and ends the run, so later tables are left untouched.
bool Maintenance::run() {
    const QSqlDatabase db = connection_.db();
    const bool sqlite = connection_.engine() == Engine::SQLite;
    const QStringList tables = maintenanceTableOrder();
    for (const QString& table : tables) {
        try {
            // SQLite's REINDEX takes the bare name and PostgreSQL's needs the TABLE keyword; the
            // table name goes into the text, not into a bound value.
            runSql(db, (sqlite ? QStringLiteral("REINDEX %1") : QStringLiteral("REINDEX TABLE %1"))
                           .arg(table));
        } catch (const DatabaseError& e) {
            errors_.report(
                failureReport(dmText(texts_, 4, "Reindexing table ") + table, e.message(), texts_));
            return false;
        }
        if (sqlite)
            continue; // SQLite compacts the whole file at once, below
        try {
            runSql(db, QStringLiteral("VACUUM %1").arg(table));
        } catch (const DatabaseError& e) {
            errors_.report(
                failureReport(dmText(texts_, 5, "Packing table ") + table, e.message(), texts_));
            return false;
        }
    }
    if (sqlite) {
        try {
            runSql(db, QStringLiteral("VACUUM"));
        } catch (const DatabaseError& e) {
            // The single SQLite VACUUM covers every table, so its report names the whole list,
            // e.g. "Packing table A, B".
            errors_.report(failureReport(dmText(texts_, 5, "Packing table ") +
                                             tables.join(QStringLiteral(", ")),
                                         e.message(), texts_));
            return false;
        }
    }
    // Reached only after every statement has succeeded.
    return true;
}

} // namespace zendra::catalogue

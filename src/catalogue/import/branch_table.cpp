// Branch table operations; see branch_table.h.
#include "catalogue/import/branch_table.h"

#include "catalogue/operations/numbering.h"

#include <QSqlQuery>

namespace zendra::catalogue::import {

// Reads the rows by column position (ID, NAME, EXPORTDIR, ISENABLED) into BranchRow values. An
// empty table gives an empty vector, not nullopt; only a DatabaseError, reported with code 321,
// gives nullopt.
std::optional<std::vector<BranchRow>> BranchTable::list() const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("SELECT ID, NAME, EXPORTDIR, ISENABLED FROM Filiaxs ORDER BY ID"));
        std::vector<BranchRow> rows;
        while (query.next())
            rows.push_back({query.value(0).toInt(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toBool()});
        return rows;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(321, "Working with shop table", error.message());
        return std::nullopt;
    }
}

int BranchTable::add(const QString& name, const QString& exportDirectory) const {
    // The ID is taken before the insert. An ID of 0 means no number could be given, so add returns
    // 0 without touching the table.
    const int id = Numbering(context_).NextFiliaxNumber();
    if (id == 0)
        return 0;
    try {
        // The name is cut to 128 characters and the directory to 256. A new branch always starts
        // enabled.
        runSql(context_.db(),
               QStringLiteral(
                   "INSERT INTO Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) VALUES (?, ?, ?, ?)"),
               {id, name.left(128), exportDirectory.left(256), true});
        return id;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(321, "Working with shop table", error.message());
        return 0;
    }
}

bool BranchTable::setEnabled(int id, bool enabled) const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("UPDATE Filiaxs SET ISENABLED = ? WHERE ID = ?"),
                   {enabled, id});
        // No affected row means no branch has this ID, which gives false with no report.
        return query.numRowsAffected() > 0;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(321, "Working with shop table", error.message());
        return false;
    }
}

} // namespace zendra::catalogue::import

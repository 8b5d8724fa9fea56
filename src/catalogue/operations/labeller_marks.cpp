// Labeller marks; see labeller_marks.h.
#include "catalogue/operations/labeller_marks.h"

#include "catalogue/operations/sql_support.h"

#include <algorithm>

namespace zendra::catalogue {

// Removes every row of plu2mark in one statement; it does not tell how many rows went.
bool LabellerMarks::ClearAllMarks() const {
    try {
        runSql(context_.db(), QStringLiteral("delete from plu2mark"));
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Clearing markirator flag", error.message());
        return false;
    }
}

// Only rows whose SCALE equals `device` go; an unknown device deletes nothing and still returns
// true.
bool LabellerMarks::ClearMarks(int device) const {
    try {
        runSql(context_.db(), QStringLiteral("Delete from plu2mark Where (SCALE=?)"), {device});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Clearing markirator flag", error.message());
        return false;
    }
}

// An empty list returns true before any transaction is opened.
bool LabellerMarks::MarkSent(int device, const std::vector<std::int64_t>& plus) const {
    if (plus.empty())
        return true;
    // A server database costs a round trip per statement, so rows go in groups
    // there; SQLite looks bound values up by position in a list, so one row each.
    const std::size_t perStatement = context_.connection.engine() == Engine::SQLite ? 1 : 250;
    try {
        SqlTransaction transaction(context_.db());
        QSqlQuery query(context_.db());
        std::size_t prepared = 0;
        for (std::size_t first = 0; first < plus.size(); first += perStatement) {
            const std::size_t count = std::min(perStatement, plus.size() - first);
            // `prepared` holds the row count of the statement now prepared. The statement is
            // rebuilt only when a group differs in size, which happens for the first group and for
            // a shorter last one.
            if (count != prepared) {
                QString sql =
                    QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values (?, ?)");
                for (std::size_t i = 1; i < count; ++i)
                    sql += QStringLiteral(", (?, ?)");
                // An existing (PLUNUMBER, SCALE) pair is left as it is instead of failing the
                // whole transaction.
                sql += QStringLiteral(" on conflict (PLUNUMBER, SCALE) do nothing");
                if (!query.prepare(sql))
                    throw DatabaseError(query.lastError().text());
                prepared = count;
            }
            for (std::size_t i = 0; i < count; ++i) {
                // Row i of the group uses placeholders 2i for the PLU and 2i+1 for the device,
                // matching the "(?, ?)" pairs of the statement.
                query.bindValue(int(2 * i), QVariant::fromValue(qlonglong(plus[first + i])));
                query.bindValue(int(2 * i + 1), device);
            }
            // A throw from here leaves the loop before commit, so nothing reaches commit() and the
            // error is reported below.
            if (!query.exec())
                throw DatabaseError(query.lastError().text());
        }
        // finish() ends the active state of the last statement before the transaction is
        // committed.
        query.finish();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Marking PLU as sent to markirator", error.message());
        return false;
    }
}

} // namespace zendra::catalogue

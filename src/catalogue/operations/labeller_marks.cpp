// Labeller marks; see labeller_marks.h.
#include "catalogue/operations/labeller_marks.h"

#include "catalogue/operations/sql_support.h"

#include <algorithm>

namespace zendra::catalogue {

bool LabellerMarks::ClearAllMarks() const {
    try {
        runSql(context_.db(), QStringLiteral("delete from plu2mark"));
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Clearing markirator flag", error.message());
        return false;
    }
}

bool LabellerMarks::ClearMarks(int device) const {
    try {
        runSql(context_.db(), QStringLiteral("Delete from plu2mark Where (SCALE=?)"), {device});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Clearing markirator flag", error.message());
        return false;
    }
}

bool LabellerMarks::MarkSent(int device, const std::vector<std::int64_t>& plus) const {
    if (plus.empty())
        return true;
    // Rows per statement: one round trip each on a server database.
    constexpr std::size_t kRowsPerStatement = 250;
    try {
        SqlTransaction transaction(context_.db());
        for (std::size_t first = 0; first < plus.size(); first += kRowsPerStatement) {
            const std::size_t count = std::min(kRowsPerStatement, plus.size() - first);
            QString sql = QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values ");
            QVariantList params;
            for (std::size_t i = 0; i < count; ++i) {
                sql += i == 0 ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
                params << QVariant::fromValue(qlonglong(plus[first + i])) << device;
            }
            sql += QStringLiteral(" on conflict (PLUNUMBER, SCALE) do nothing");
            runSql(context_.db(), sql, params);
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Marking PLU as sent to markirator", error.message());
        return false;
    }
}

bool LabellerMarks::WithdrawLastMark(int device) const {
    try {
        // Restricted to the labeller: the highest number may also be marked for others.
        runSql(context_.db(),
               QStringLiteral("delete from plu2mark where SCALE = ? and plunumber = "
                              "(select max(plunumber) from plu2mark where SCALE = ?)"),
               {device, device});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(286, "Clearing markirator flag", error.message());
        return false;
    }
}

} // namespace zendra::catalogue

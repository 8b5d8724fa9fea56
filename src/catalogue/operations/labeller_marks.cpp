// Labeller marks; see labeller_marks.h.
#include "catalogue/operations/labeller_marks.h"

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

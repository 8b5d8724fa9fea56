// The device busy mark; see busy_flag.h.
#include "catalogue/operations/busy_flag.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/settings.h"
#include "catalogue/sql_inline.h"

#include <QSqlQuery>

namespace zendra::catalogue {

// With DisableLock on, this reports Marked without touching the table.
MarkAttempt BusyFlag::TryMark(int device) const {
    if (context_.settings.Communication.DisableLock)
        return MarkAttempt::Marked;
    try {
        // The update sets the mark only where it is null or false. When two connections race, the
        // one that comes second finds the condition false and changes no row.
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("update SETUP set UPLDBusy = ? where NUM = ? "
                                                "and (UPLDBusy is null or UPLDBusy = ?)"),
                                 {true, device, false});
        // Exactly one changed row means this call set the mark.
        if (query.numRowsAffected() == 1)
            return MarkAttempt::Marked;
        // No row changed: the device is gone, or its mark was set when the update
        // ran (the other job may have cleared it since; it was still not ours).
        const auto exists = singleValue(
            context_.db(), QStringLiteral("select count(*) from SETUP where NUM = ?"), {device});
        // A row that exists but was not changed means someone else holds the mark. A count of
        // zero, or no value at all, means the device is unknown.
        return exists && exists->toInt() > 0 ? MarkAttempt::HeldElsewhere : MarkAttempt::Failed;
    } catch (const DatabaseError&) {
        return MarkAttempt::Failed;
    }
}

// Unconditional update; zero affected rows means no SETUP row has that NUM. Errors come back as
// false and are never thrown.
bool BusyFlag::write(int device, bool busy) const {
    if (context_.settings.Communication.DisableLock)
        return true;
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("update SETUP set UPLDBusy = ? where NUM = ?"),
                   {busy, device});
        return query.numRowsAffected() > 0;
    } catch (const DatabaseError&) {
        return false;
    }
}

bool BusyFlag::SetBusy(int device) const {
    return write(device, true);
}

bool BusyFlag::ClearBusy(int device) const {
    return write(device, false);
}

// Reads the stored column even when DisableLock is on.
bool BusyFlag::IsBusy(int device) const {
    try {
        QSqlQuery query = runSql(
            context_.db(), QStringLiteral("Select UPLDBUSY from SETUP where NUM=?"), {device});
        return query.next() && query.value(0).toBool();
    } catch (const DatabaseError&) {
        return false;
    }
}

// Called after a failed clear. If SELECT 1 still works, reconnecting would not help, so only a
// failed probe leads to restoreIfLost. With DisableLock on nothing was marked, so it returns
// false.
bool BusyFlag::RestoreConnection() const {
    if (context_.settings.Communication.DisableLock)
        return false;
    QSqlQuery probe(context_.db());
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false; // the connection works: the clear failed for another reason
    return context_.connection.restoreIfLost();
}

// Clears the mark on every row whatever DisableLock says; a failure is reported under text 177.
bool BusyFlag::UnblockAll() const {
    try {
        runSql(context_.db(), QStringLiteral("update SETUP set UPLDBusy = ?"), {false});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(177, "Unblocking devices table", error.message());
        return false;
    }
}

} // namespace zendra::catalogue

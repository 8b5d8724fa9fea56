// Device lists of the scale jobs (see device_lists.h).
#include "scalelink/device_lists.h"

#include "catalogue/sql_inline.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zendra::scalelink {
namespace {

// devices() reads these columns by position (0 number, 1 IP, 2 type, 3 name, 4 head width), so a
// change to either list must follow in the other. The condition below takes two values, the user
// id and then true, which every query using it passes after its own values.
const QString kColumns = QStringLiteral("s.NUM, s.IP, s.Type, s.Name, s.HDWidth");
// Devices this user's jobs serve.
const QString kActiveForUser =
    QStringLiteral("s.NUM in (select ScaleNUM from USERCNF where USERID = ? and UPLDActive = ?)");

// One round trip on a server (see sql_inline.h).
bool prepareAndRun(const QSqlDatabase& db, QSqlQuery& query, const QString& sql,
                   const QVariantList& params) {
    // Does not report a failure itself: devices() only returns nullopt, while checkedType()
    // reports before failing.
    return catalogue::execWithValues(query, db, sql, params);
}

} // namespace

std::optional<std::vector<ScaleDevice>> DeviceLists::devices(const QString& sql,
                                                             const QVariantList& params) const {
    QSqlQuery query(context_.db());
    // Rows are read once, front to back, so a forward-only query is enough.
    query.setForwardOnly(true);
    // nullopt keeps a database error apart from an empty list, which is a valid answer.
    if (!prepareAndRun(context_.db(), query, sql, params))
        return std::nullopt;
    std::vector<ScaleDevice> result;
    while (query.next()) {
        ScaleDevice device;
        device.number = query.value(0).toInt();
        // Trimmed so that blanks stored around the address in the column do not reach the
        // connection.
        device.ip = query.value(1).toString().trimmed();
        device.type = query.value(2).toInt();
        device.name = query.value(3).toString();
        device.headWidth = query.value(4).toInt();
        result.push_back(std::move(device));
    }
    // The chosen_ filter runs in memory after the query, so selected() also returns an empty list
    // for a number outside chosen_.
    return core::onlyChosen(std::move(result), chosen_);
}

std::optional<std::vector<ScaleDevice>> DeviceLists::bound(int tag) const {
    // distinct collapses a device joined to several WAAGLOAD rows of the same tag into one row;
    // this list also leaves out type 7, which active() keeps.
    return devices(QStringLiteral("select distinct %1 from SETUP s join WAAGLOAD w on w.WAGNum = "
                                  "s.NUM where w.ObjTAG = ? and s.Type not in (3, 4, 7, 12) and "
                                  "%2 order by s.NUM")
                       .arg(kColumns, kActiveForUser),
                   {tag, userId_, true});
}

std::optional<std::vector<ScaleDevice>> DeviceLists::active() const {
    return devices(QStringLiteral("select %1 from SETUP s where s.Type not in (3, 4, 12) and %2 "
                                  "order by s.NUM")
                       .arg(kColumns, kActiveForUser),
                   {userId_, true});
}

std::optional<std::vector<ScaleDevice>> DeviceLists::selected(int number) const {
    // No user or type condition here: any existing row is returned.
    return devices(QStringLiteral("select %1 from SETUP s where s.NUM = ?").arg(kColumns),
                   {number});
}

std::optional<int> DeviceLists::checkedType(int number) const {
    QSqlQuery query(context_.db());
    query.setForwardOnly(true);
    // The subquery counts the device's ScaleKbrd rows, so a single row answers both questions.
    if (!prepareAndRun(context_.db(), query,
                       QStringLiteral("select s.Type, (select count(*) from ScaleKbrd k where "
                                      "k.Num = s.NUM) from SETUP s where s.NUM = ?"),
                       {number})) {
        context_.reportDatabaseError(21, "Checking device type", query.lastError().text());
        return std::nullopt;
    }
    // A missing SETUP row (no next) and a row with zero keyboard rows both give nullopt
    // unreported, just like the reported database error, so callers see one kind of failure.
    if (!query.next() || query.value(1).toInt() == 0)
        return std::nullopt;
    return query.value(0).toInt();
}

} // namespace zendra::scalelink

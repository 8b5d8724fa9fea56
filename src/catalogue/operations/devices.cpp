// The device list; see devices.h.
#include "catalogue/operations/devices.h"

#include "catalogue/operations/keyboard_layouts.h"
#include "catalogue/operations/record_digests.h"
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>
#include <QStringList>

namespace zendra::catalogue {
namespace {

// Types run 0..14. AddDevice and UpdateDevice refuse any other type before they touch the
// database.
constexpr int kHighestDeviceType = 14;

} // namespace

bool deviceTypeHasHeadWidth(int type) {
    return type == 3 || type == 4 || type == 7 || type == 12;
}

std::optional<int> deviceNumberFromIp(const QString& ip) {
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        numbers[i] = part.toInt();
    }
    const bool outer = numbers[0] >= 1 && numbers[0] <= 255 && numbers[3] >= 1 && numbers[3] <= 255;
    const bool inner = numbers[1] <= 255 && numbers[2] <= 255;
    if (!outer || !inner)
        return std::nullopt;
    return numbers[3];
}

AddDeviceResult Devices::AddDevice(const QString& ip, int type, const QString& name,
                                   int headWidth) const {
    const auto number = deviceNumberFromIp(ip);
    if (!number)
        return AddDeviceResult::InvalidIp;
    if (type < 0 || type > kHighestDeviceType)
        return AddDeviceResult::InvalidType;
    // Selects the error the catch reports: 55 while checking and inserting the SETUP row, 56 while
    // adding user configuration rows, 24 for the keyboard layout row.
    int step = 55;
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        if (hasRow(db, QStringLiteral("select 1 from SETUP where IP=?"), {ip}))
            return AddDeviceResult::DuplicateIp;
        if (hasRow(db, QStringLiteral("select 1 from SETUP where Name=?"), {name}))
            return AddDeviceResult::DuplicateName;
        if (hasRow(db, QStringLiteral("select 1 from SETUP where NUM=?"), {*number}))
            return AddDeviceResult::DuplicateNumber;

        insertRow(db, QStringLiteral("SETUP"),
                  {QStringLiteral("NUM"), QStringLiteral("IP"), QStringLiteral("Type"),
                   QStringLiteral("Name"), QStringLiteral("HDWidth"), QStringLiteral("Flag"),
                   QStringLiteral("UPLDBusy"), QStringLiteral("UPLDActive")},
                  {*number, ip, type, name, deviceTypeHasHeadWidth(type) ? headWidth : 0, false,
                   false, false});
        step = 56;
        // All user ids are read before any insert, so the USERS select is finished before the
        // USERCNF rows are written on the same connection.
        QList<int> users;
        QSqlQuery userRows = runSql(db, QStringLiteral("select USERID from USERS"));
        while (userRows.next())
            users << userRows.value(0).toInt();
        // Adds one inactive row per existing user; with no users, none is added.
        for (int user : users)
            insertRow(db, QStringLiteral("USERCNF"),
                      {QStringLiteral("USERID"), QStringLiteral("ScaleNUM"),
                       QStringLiteral("UPLDActive")},
                      {user, *number, false});
        // A device of this number deleted earlier leaves nothing to trust.
        DeviceRecordDigests(db).dropDevice(*number);
        step = 24;
        // Skips the insert when a layout row for this number already exists.
        insertEmptyLayoutRow(db, *number);
        transaction.commit();
        return AddDeviceResult::Added;
    } catch (const DatabaseError& error) {
        if (step == 55)
            context_.reportDatabaseError(55, "Working with scale table", error.message());
        else if (step == 56)
            context_.reportDatabaseError(56, "Updating configurations table", error.message());
        else
            context_.reportDatabaseError(24, "Working with layouts table", error.message());
        return AddDeviceResult::Failed;
    }
}

bool Devices::UpdateDevice(int device, int type, const QString& name, int headWidth) const {
    if (type < 0 || type > kHighestDeviceType)
        return false;
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // Reading the old type first shows whether the stored digests still apply. With no SETUP
        // row the device is unknown, and the return leaves the transaction uncommitted.
        QSqlQuery stored =
            runSql(db, QStringLiteral("select Type from SETUP where NUM=?"), {device});
        if (!stored.next())
            return false;
        const QVariant oldType = stored.value(0);
        // Releases the select's result before the update runs on the same connection.
        stored.finish();
        runSql(db,
               QStringLiteral("update SETUP set Name=?, Type=?, HDWidth=?, UPLDBusy=? where NUM=?"),
               {name, type, deviceTypeHasHeadWidth(type) ? headWidth : 0, false, device});
        // A device of another type may read its PLU file differently: sent afresh.
        if (oldType.isNull() || oldType.toInt() != type)
            DeviceRecordDigests(db).dropDevice(device);
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(57, "Saving scale table", error.message());
        return false;
    }
}

std::optional<QList<DeviceRecord>> Devices::ListDevices() const {
    try {
        QSqlQuery query =
            runSql(context_.db(),
                   QStringLiteral(
                       "select NUM, IP, Type, Name, HDWidth, UPLDBusy from SETUP order by NUM"));
        QList<DeviceRecord> devices;
        // Columns map by position to DeviceRecord: number, IP, type, name, head width, busy. Null
        // values become 0, an empty text or false.
        while (query.next())
            devices.append({query.value(0).toInt(), query.value(1).toString(),
                            query.value(2).toInt(), query.value(3).toString(),
                            query.value(4).toInt(), query.value(5).toBool()});
        return devices;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(25, "Working with scales table", error.message());
        return std::nullopt;
    }
}

bool Devices::SetUploadActive(int userId, int device, bool active) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        QSqlQuery update = runSql(
            db, QStringLiteral("update USERCNF set UPLDActive=? where USERID=? and ScaleNUM=?"),
            {active, userId, device});
        // No row matched, so the user has no configuration row for this device yet, and one is
        // inserted with the requested state. The update and the insert share the transaction.
        if (update.numRowsAffected() == 0)
            insertRow(db, QStringLiteral("USERCNF"),
                      {QStringLiteral("USERID"), QStringLiteral("ScaleNUM"),
                       QStringLiteral("UPLDActive")},
                      {userId, device, active});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(56, "Updating configurations table", error.message());
        return false;
    }
}

std::optional<QList<int>> Devices::ActiveDevices(int userId) const {
    try {
        // Binding true returns only ticked rows, in device number order. An empty list means none
        // are ticked; nullopt means an error.
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("select ScaleNUM from USERCNF where USERID=? and "
                                                "UPLDActive=? order by ScaleNUM"),
                                 {userId, true});
        QList<int> devices;
        while (query.next())
            devices << query.value(0).toInt();
        return devices;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(56, "Updating configurations table", error.message());
        return std::nullopt;
    }
}

std::optional<QList<UploadConfigurationRow>> Devices::UploadConfiguration(int userId) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("select c.ScaleNUM, s.IP, s.Name, s.Type, c.UPLDActive from USERCNF c "
                           "left join SETUP s on s.NUM = c.ScaleNUM where c.USERID=? "
                           "order by c.ScaleNUM"),
            {userId});
        QList<UploadConfigurationRow> rows;
        const QString blank = QStringLiteral(" ");
        while (query.next()) {
            // The IP column decides for all three fields. When it is null, IP and name become a
            // single space and type -1, so a row for device 9 with no SETUP row reads 9, " ", " ",
            // -1.
            const bool known = !query.isNull(1);
            rows.append({query.value(0).toInt(), known ? query.value(1).toString() : blank,
                         known ? query.value(2).toString() : blank,
                         known ? query.value(3).toInt() : -1, query.value(4).toBool()});
        }
        return rows;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(56, "Updating configurations table", error.message());
        return std::nullopt;
    }
}

bool Devices::SetAllUploadActive(int userId, bool active) const {
    try {
        // One update covers all of the user's rows, so no transaction is opened.
        runSql(context_.db(), QStringLiteral("update USERCNF set UPLDActive=? where USERID=?"),
               {active, userId});
        return true;
    } catch (const DatabaseError& error) {
        // The message depends on the direction: 19 when ticking, 18 when unticking.
        if (active)
            context_.reportDatabaseError(19, "Working with devices table", error.message());
        else
            context_.reportDatabaseError(18, "Working with configurations table", error.message());
        return false;
    }
}

bool Devices::ForgetAcknowledgedRecords() const {
    try {
        DeviceRecordDigests(context_.db()).dropAll();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(336, "Preparing the full upload", error.message());
        return false;
    }
}

} // namespace zendra::catalogue

// GET /api/v1/devices: every device with its type, address, name and head
// width, whether this engine serves it, its state from the echo monitor (busy
// while a job holds it)
// and its last result and time from the upload log.
#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/tdm1.h"
#include "http/device_states.h"
#include "http/route_support.h"
#include "printing/upload_log_texts.h"

#include <QDateTime>
#include <QSqlQuery>

namespace zendra::http {
namespace {

// The newest log status and time of one device.
struct LastResult {
    int status = 0;
    QDateTime when;
};

// Rows come oldest first and insert overwrites by device number, so each device keeps its newest
// row: rows for device 3 at 09:00 and 10:00 leave the 10:00 one. Rows with Scale 0 or below are
// skipped.
QHash<int, LastResult> lastResults(ApiContext& context) {
    QHash<int, LastResult> results;
    QSqlQuery query = catalogue::runSql(
        context.dm.connection().db(),
        QStringLiteral("select Scale, HResult, UPLDDate, UPLDTime from Log where Scale > 0 "
                       "order by UPLDDate, UPLDTime"));
    while (query.next())
        results.insert(query.value(0).toInt(),
                       LastResult{query.value(1).toInt(),
                                  QDateTime(query.value(2).toDate(), query.value(3).toTime())});
    return results;
}

// A held busy mark wins over the monitor's last report, which may be older.
QString deviceState(const ApiContext& context, const catalogue::DeviceRecord& device) {
    if (device.busy)
        return QStringLiteral("busy");
    // Without a states source, every device that is not busy reports DeviceStates::unknown().
    return context.states ? context.states->state(device.number) : DeviceStates::unknown();
}

ApiResponse listDevices(ApiContext& context, ApiRequest&) {
    const auto devices = context.ops.devices.ListDevices();
    // served marks the devices in this set, read for the current user's number.
    const auto active = context.ops.devices.ActiveDevices(context.dm.currentUser().number);
    // Either list failing is answered as a database failure before the log is read.
    if (!devices || !active)
        return databaseFailure(context, QStringLiteral("the devices could not be read"));
    QHash<int, LastResult> results;
    try {
        // lastResults lets DatabaseError escape, so it is caught here and answered with its own
        // message.
        results = lastResults(context);
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the upload log could not be read"));
    }
    const catalogue::reports::UploadLogTexts texts = printing::uploadLogTexts(context.dm.texts());
    QJsonArray items;
    for (const catalogue::DeviceRecord& device : *devices) {
        QJsonObject item{{QStringLiteral("number"), device.number},
                         {QStringLiteral("type"), device.type},
                         {QStringLiteral("address"), device.ip},
                         {QStringLiteral("name"), device.name},
                         {QStringLiteral("head_width"), device.headWidth},
                         {QStringLiteral("served"), active->contains(device.number)},
                         {QStringLiteral("state"), deviceState(context, device)}};
        const auto last = results.constFind(device.number);
        // A device with no log row gets last_result as JSON null, so the key is always present.
        if (last != results.cend())
            item.insert(
                QStringLiteral("last_result"),
                QJsonObject{{QStringLiteral("status"), last->status},
                            {QStringLiteral("text"), texts.resultText(last->status)},
                            {QStringLiteral("time"), last->when.toString(Qt::ISODateWithMs)}});
        else
            item.insert(QStringLiteral("last_result"), QJsonValue());
        // records is null when there is no states source or it has no counts for this device.
        const auto records = context.states ? context.states->records(device.number) : std::nullopt;
        item.insert(QStringLiteral("records"),
                    records ? QJsonValue(QJsonObject{{QStringLiteral("sent"), records->sent},
                                                     {QStringLiteral("skipped"), records->skipped}})
                            : QJsonValue());
        items.append(item);
    }
    return jsonResponse(200, QJsonObject{{QStringLiteral("devices"), items}});
}

} // namespace

void addDeviceRoutes(Router& router, ApiContext& context) {
    router.add({"GET", QStringLiteral("/api/v1/devices"), Access::Token,
                [&context](ApiRequest& request) { return listDevices(context, request); }});
}

} // namespace zendra::http

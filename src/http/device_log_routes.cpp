// GET /api/v1/devices/{n}/log?offset=&limit=: a device's upload log, newest
// first, a page at a time, with the log's status codes and texts.
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "http/plu_json.h"
#include "http/route_support.h"
#include "printing/upload_log_texts.h"

#include <QDateTime>
#include <QSqlQuery>

namespace zendra::http {
namespace {

// Two queries answer a page: a count of all Log rows of the device for total, then the page
// itself, newest date and time first.
ApiResponse deviceLog(ApiContext& context, ApiRequest& request) {
    QString error;
    QJsonArray details;
    // error is cleared between the two checks so each detail carries only its own message; offset
    // may be 0 to 1000000000 and limit 1 to 500.
    const auto offset = queryNumber(request, QStringLiteral("offset"), 0, 1000000000, &error);
    if (!error.isEmpty())
        details.append(fieldDetail(QStringLiteral("offset"), error));
    error.clear();
    const auto limit = queryNumber(request, QStringLiteral("limit"), 1, 500, &error);
    if (!error.isEmpty())
        details.append(fieldDetail(QStringLiteral("limit"), error));
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("bad query parameters"), details);
    const int device = int(pathNumber(request));
    // 50 rows when the query gives no limit.
    const int rows = int(limit.value_or(50));
    const catalogue::reports::UploadLogTexts texts = printing::uploadLogTexts(context.dm.texts());
    try {
        const QSqlDatabase db = context.dm.connection().db();
        QSqlQuery count = catalogue::runSql(
            db, QStringLiteral("select count(*) from Log where Scale = ?"), {device});
        const int total = count.next() ? count.value(0).toInt() : 0;
        // Ends the count before the page query runs on the same connection.
        count.finish();
        // One row more than asked tells whether another page follows.
        QSqlQuery query = catalogue::runSql(
            db,
            QStringLiteral("select UPLDDate, UPLDTime, UPLDObject, HResult from Log where "
                           "Scale = ? order by UPLDDate desc, UPLDTime desc limit %1 offset %2")
                .arg(rows)
                .arg(offset.value_or(0)),
            {device});
        QJsonArray items;
        while (query.next()) {
            const int object = query.value(2).toInt();
            const int status = query.value(3).toInt();
            // UPLDDate and UPLDTime are joined into one ISO time with milliseconds; object and
            // status keep their raw codes beside the texts looked up for them.
            items.append(QJsonObject{
                {QStringLiteral("time"), QDateTime(query.value(0).toDate(), query.value(1).toTime())
                                             .toString(Qt::ISODateWithMs)},
                {QStringLiteral("object"), object},
                {QStringLiteral("object_name"), texts.objectName(object)},
                {QStringLiteral("status"), status},
                {QStringLiteral("text"), texts.resultText(status)}});
        }
        return jsonResponse(200, QJsonObject{{QStringLiteral("device"), device},
                                             {QStringLiteral("total"), total},
                                             {QStringLiteral("items"), items}});
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the upload log could not be read"));
    }
}

} // namespace

void addDeviceLogRoutes(Router& router, ApiContext& context) {
    router.add({"GET", QStringLiteral("/api/v1/devices/{n}/log"), Access::Token,
                [&context](ApiRequest& request) { return deviceLog(context, request); }});
}

} // namespace zendra::http

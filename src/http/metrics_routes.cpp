// GET /metrics: the server's counters and, read from the database when
// scraped, the last job result of every device from the upload log.
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "http/api_context.h"
#include "http/device_states.h"
#include "http/metrics.h"

#include <QDateTime>
#include <QSqlQuery>

namespace zendra::http {
namespace {

// One query returns every upload log row of each device, newest first within the device, and the
// loop keeps only the first row per device. On a DatabaseError the text gathered so far is
// discarded, and only zendra_database_up 0 is returned.
QByteArray deviceMetrics(ApiContext& context) {
    QString text;
    try {
        // The newest upload log row of each device (device 0 holds the job's end rows).
        QSqlQuery query = catalogue::runSql(
            context.dm.connection().db(),
            QStringLiteral("select l.Scale, l.HResult, l.UPLDDate, l.UPLDTime from Log l "
                           "where l.Scale > 0 order by l.Scale, l.UPLDDate desc, l.UPLDTime desc"));
        text += QStringLiteral(
            "# HELP zendra_device_last_result Status code of the device's last upload log row.\n"
            "# TYPE zendra_device_last_result gauge\n");
        // Timestamp lines are gathered separately and appended after the result lines, so each
        // metric family stays together under its own HELP and TYPE.
        QString times = QStringLiteral(
            "# HELP zendra_device_last_result_timestamp_seconds When that row was written.\n"
            "# TYPE zendra_device_last_result_timestamp_seconds gauge\n");
        // -1 matches no device, because the query returns only devices above 0.
        int previous = -1;
        while (query.next()) {
            const int device = query.value(0).toInt();
            // Later rows of the same device are older ones, since the ORDER BY puts the newest
            // date and time first.
            if (device == previous)
                continue;
            previous = device;
            // The date and time columns are joined into one QDateTime to give epoch seconds.
            const QDateTime when(query.value(2).toDate(), query.value(3).toTime());
            text += QStringLiteral("zendra_device_last_result{device=\"%1\"} %2\n")
                        .arg(device)
                        .arg(query.value(1).toInt());
            times +=
                QStringLiteral("zendra_device_last_result_timestamp_seconds{device=\"%1\"} %2\n")
                    .arg(device)
                    .arg(when.toSecsSinceEpoch());
        }
        text += times;
        // database_up 1 is written only after the query and the loop have finished without error.
        text += QStringLiteral("# HELP zendra_database_up Whether the database answers.\n"
                               "# TYPE zendra_database_up gauge\nzendra_database_up 1\n");
    } catch (const catalogue::DatabaseError&) {
        text = QStringLiteral("# HELP zendra_database_up Whether the database answers.\n"
                              "# TYPE zendra_database_up gauge\nzendra_database_up 0\n");
        // Asks the connection to recover, so a later scrape may reach the database again.
        context.dm.connection().restoreIfLost();
    }
    return text.toUtf8();
}

// The echo monitor's view: how many devices answer, and how many are in each state.
QByteArray stateMetrics(const DeviceStates& states) {
    // The answering count appears twice: as its own gauge and as one of the state lines.
    QString text =
        QStringLiteral(
            "# HELP zendra_devices_answering Devices that answered their last echo test.\n"
            "# TYPE zendra_devices_answering gauge\nzendra_devices_answering %1\n"
            "# HELP zendra_devices_state Devices by the echo monitor's last state.\n"
            "# TYPE zendra_devices_state gauge\n")
            .arg(states.count(QStringLiteral("answering")));
    // Only these three state names get a line.
    for (const char* state : {"answering", "not answering", "busy"})
        text += QStringLiteral("zendra_devices_state{state=\"%1\"} %2\n")
                    .arg(QLatin1String(state))
                    .arg(states.count(QLatin1String(state)));
    return text.toUtf8();
}

} // namespace

void addMetricsRoutes(Router& router, ApiContext& context) {
    // The handler keeps a reference to context, so context must outlive every use of this route.
    router.add({"GET", QStringLiteral("/metrics"), Access::Metrics, [&context](ApiRequest&) {
                    ApiResponse response;
                    response.contentType = "text/plain; version=0.0.4; charset=utf-8";
                    // The counters and the echo states are each left out when the context has
                    // none; the database part is always queried.
                    if (context.metrics)
                        response.body = context.metrics->render();
                    response.body += deviceMetrics(context);
                    if (context.states)
                        response.body += stateMetrics(*context.states);
                    return response;
                }});
}

} // namespace zendra::http

// GET /api/v1/sales?from=&to=&device=&grouping=: the transactional report's
// lines as JSON, or with "Accept: text/csv" the same CSV file report-print
// writes.
#include "catalogue/reports/trans_report_output.h"
#include "catalogue/tdm1.h"
#include "http/plu_json.h"
#include "http/route_support.h"

namespace zendra::http {
namespace {

ApiResponse sales(ApiContext& context, ApiRequest& request) {
    using namespace catalogue::reports;
    TransOptions options;
    QJsonArray details;
    // Every query key other than the four known ones is refused, each with its own detail.
    for (const auto& item : request.query.queryItems())
        if (!QStringList{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("device"),
                         QStringLiteral("grouping")}
                 .contains(item.first))
            details.append(
                fieldDetail(item.first, QStringLiteral("unknown parameter '%1'").arg(item.first)));
    // Returns the fallback when the key is absent; a value that is present but does not parse is
    // returned invalid and noted in details, so the request is refused below.
    const auto date = [&](const char* name, QDate fallback) {
        const QString key = QString::fromLatin1(name);
        if (!request.query.hasQueryItem(key))
            return fallback;
        const QDate value = QDate::fromString(request.query.queryItemValue(key), Qt::ISODate);
        if (!value.isValid())
            details.append(fieldDetail(key, key + QStringLiteral(" must be a date YYYY-MM-DD")));
        return value;
    };
    // Without from or to, the window runs from yesterday through today.
    options.from = date("from", QDate::currentDate().addDays(-1));
    options.to = date("to", QDate::currentDate());
    // The order check runs only when both dates parsed, so one bad date gives a single detail.
    if (options.from.isValid() && options.to.isValid() && options.to < options.from)
        details.append(fieldDetail(QStringLiteral("to"), QStringLiteral("to is before from")));
    QString error;
    // The range 1 to 32767 is passed to queryNumber; any error text it sets becomes the device
    // detail.
    const auto device = queryNumber(request, QStringLiteral("device"), 1, 32767, &error);
    if (!error.isEmpty())
        details.append(fieldDetail(QStringLiteral("device"), error));
    // Without a device, options.device keeps the default of TransOptions.
    if (device)
        options.device = int(*device);
    const QString grouping = request.query.queryItemValue(QStringLiteral("grouping"));
    // An absent or empty grouping means devices.
    if (grouping.isEmpty() || grouping == QLatin1String("devices"))
        options.grouping = TransGrouping::Devices;
    else if (grouping == QLatin1String("operators"))
        options.grouping = TransGrouping::Operators;
    else if (grouping == QLatin1String("none"))
        options.grouping = TransGrouping::None;
    else
        details.append(fieldDetail(QStringLiteral("grouping"),
                                   QStringLiteral("grouping must be devices, operators or none")));
    // All parameter faults are reported together, before the report runs.
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("bad query parameters"), details);

    const auto& settings = context.dm.settings().Communication;
    options.di90 = settings.DI90Report;
    options.shiftStart = settings.ShiftStart.time();
    if (options.di90 && options.grouping == TransGrouping::Operators)
        options.grouping = TransGrouping::Devices; // no operators under DI-90
    TransFailure failure;
    // On failure databaseFailure decides between 503 and 500 from the state of the connection.
    const auto data = runTransReport(context.dm.connection(), options, context.dm.instanceTag(),
                                     QDateTime::currentDateTime(), &failure);
    if (!data)
        return databaseFailure(context,
                               QStringLiteral("the sales report failed: %1").arg(failure.message));
    if (request.accept.contains("text/csv")) {
        ApiResponse response;
        response.contentType = "text/csv; charset=utf-8";
        response.body = transCsv(context.dm.texts(), *data, CsvFormat::system());
        return response;
    }
    // The JSON rows name the report's scale and clerk fields device and operator; weight and
    // amount are turned into doubles.
    QJsonArray lines;
    for (const TransLine& line : data->lines) {
        QJsonObject row{{QStringLiteral("device"), line.scale},
                        {QStringLiteral("device_name"), line.scaleName},
                        {QStringLiteral("operator"), line.clerk},
                        {QStringLiteral("operator_name"), line.operatorName},
                        {QStringLiteral("plu"), line.plu},
                        {QStringLiteral("plu_name"), line.pluName},
                        {QStringLiteral("quantity"), line.quantity},
                        {QStringLiteral("weight"), line.weight.toDouble()},
                        {QStringLiteral("amount"), line.price.toDouble()}};
        // Only with grouping none does a line carry its sale time.
        if (options.grouping == TransGrouping::None)
            row.insert(QStringLiteral("time"), transSaleTime(line.timeMs));
        lines.append(row);
    }
    // from and to give the window as runTransReport computed it, not the dates in the query.
    return jsonResponse(
        200, QJsonObject{{QStringLiteral("from"), data->window.start.toString(Qt::ISODate)},
                         {QStringLiteral("to"), data->window.end.toString(Qt::ISODate)},
                         {QStringLiteral("rows"), lines}});
}

} // namespace

void addSalesRoutes(Router& router, ApiContext& context) {
    router.add({"GET", QStringLiteral("/api/v1/sales"), Access::Token,
                [&context](ApiRequest& request) { return sales(context, request); }});
}

} // namespace zendra::http

// Job routes: POST /api/v1/jobs starts an engine job (202 with its id, 409 with
// the running job while the engine is busy), GET /api/v1/jobs/{id} follows it,
// GET /api/v1/jobs?since= lists those started since a time or after an id,
// POST /api/v1/jobs/{n}/stop stops the running one.
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "core/engine.h"
#include "http/job_board.h"
#include "http/plu_json.h"
#include "http/route_support.h"

#include <QSqlQuery>

#include <cmath>

namespace zendra::http {
namespace {

// The devices this engine serves: the active devices of the account it runs as.
std::optional<QList<int>> servedDevices(ApiContext& context) {
    // Any database error gives nullopt, which the caller answers as a database failure rather than
    // as an empty list.
    try {
        QSqlQuery query = catalogue::runSql(
            context.dm.connection().db(),
            QStringLiteral("select ScaleNUM from USERCNF where USERID = ? and UPLDActive = ? "
                           "order by ScaleNUM"),
            {context.dm.currentUser().number, true});
        QList<int> devices;
        while (query.next())
            devices << query.value(0).toInt();
        return devices;
    } catch (const catalogue::DatabaseError&) {
        return std::nullopt;
    }
}

ApiResponse postJob(ApiContext& context, ApiRequest& request) {
    // Without a job board the request gets 503 before its body is read.
    if (!context.jobs)
        return errorResponse(503, QStringLiteral("this server runs no engine"));
    ApiResponse refusal;
    // Malformed JSON gets the answer parseJsonObject prepared.
    const auto body = parseJsonObject(request, &refusal);
    if (!body)
        return refusal;
    // Problems with the fields are gathered first, so one 400 names each of them.
    QJsonArray details = unknownKeys(*body, {"kind", "devices"});
    const QJsonValue kindValue = body->value(QStringLiteral("kind"));
    // A missing or non-string kind reads as an empty string, which matches no kind.
    const JobKind* kind = findJobKind(kindValue.toString());
    if (!kind)
        details.append(fieldDetail(QStringLiteral("kind"),
                                   QStringLiteral("kind must be one of %1")
                                       .arg(jobKindNames().join(QStringLiteral(", ")))));
    QList<int> devices;
    // Without the key, devices stays empty and the job covers every served device.
    if (body->contains(QStringLiteral("devices"))) {
        const QJsonValue value = body->value(QStringLiteral("devices"));
        // An empty list would be read as every device: the opposite of a choice.
        bool ok = value.isArray() && !value.toArray().isEmpty();
        // Each entry must be a whole number from 1 to 32767; e.g. 3.5, "4" or 0 makes the whole
        // list invalid.
        for (const QJsonValue& device : value.toArray()) {
            // Non-numbers give -1, which fails the range check.
            const double number = device.toDouble(-1);
            ok = ok && device.isDouble() && number >= 1 && number <= 32767 &&
                 std::floor(number) == number;
            // Duplicates are kept once, in order of first appearance: [5, 2, 5] gives [5, 2].
            if (!devices.contains(int(number)))
                devices << int(number);
        }
        if (!ok)
            details.append(
                fieldDetail(QStringLiteral("devices"),
                            QStringLiteral("devices must be a non-empty array of device numbers")));
    }
    // Malformed input is answered before any rights are checked.
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("the job was not started"), details);
    try {
        // mayRunJobs can throw from the database; that becomes a database failure answer, not a
        // 403.
        if (!mayRunJobs(context, request))
            return errorResponse(403, QStringLiteral("starting jobs needs administrator rights "
                                                     "or an active device of your own"));
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the job was not started"));
    }
    // The served list both checks the requested devices and stands for every device when none were
    // requested.
    const auto served = servedDevices(context);
    if (!served)
        return databaseFailure(context, QStringLiteral("the job was not started"));
    // Each requested device must be active for the engine's account; e.g. [2, 9] against served
    // [2, 4] adds one detail naming 9.
    for (const int device : devices)
        if (!served->contains(device))
            details.append(fieldDetail(QStringLiteral("devices"),
                                       QStringLiteral("device %1 is not served by this engine (not "
                                                      "active for its account)")
                                           .arg(device)));
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("the job was not started"), details);

    int id = 0;
    std::optional<ApiJob> running;
    QString error;
    // A request without a user passes an empty name.
    switch (context.jobs->start(*kind, devices, *served,
                                request.user ? request.user->name : QString(), &id, &running,
                                &error)) {
    case JobBoard::StartResult::Started:
        // 202: the job is only queued; its state is then followed through GET /api/v1/jobs/{n} or
        // the event stream.
        return jsonResponse(202, QJsonObject{{QStringLiteral("id"), id},
                                             {QStringLiteral("state"), QStringLiteral("queued")}});
    case JobBoard::StartResult::Busy: {
        QJsonObject body{{QStringLiteral("error"), QStringLiteral("the engine is busy with a job")},
                         {QStringLiteral("details"), QJsonArray()}};
        // running is null when the engine is busy with a job not started over the API.
        body.insert(QStringLiteral("running"),
                    running ? QJsonValue(context.jobs->toJson(*running)) : QJsonValue());
        return jsonResponse(409, body);
    }
    default:
        // Refused: error holds the message of the database failure.
        return databaseFailure(context, error);
    }
}

ApiResponse getJob(ApiContext& context, ApiRequest& request) {
    if (!context.jobs)
        return errorResponse(503, QStringLiteral("this server runs no engine"));
    // Unknown ids, and ids of jobs no longer kept, give 404.
    const auto job = context.jobs->job(int(pathNumber(request)));
    if (!job)
        return errorResponse(404, QStringLiteral("there is no job %1").arg(pathNumber(request)));
    return jsonResponse(200, context.jobs->toJson(*job));
}

// Asks the engine to abandon the job's request: the device in progress stops at
// its next record and the devices still to come are skipped.
ApiResponse stopJob(ApiContext& context, ApiRequest& request) {
    if (!context.jobs || !context.engine)
        return errorResponse(503, QStringLiteral("this server runs no engine"));
    const auto job = context.jobs->job(int(pathNumber(request)));
    if (!job)
        return errorResponse(404, QStringLiteral("there is no job %1").arg(pathNumber(request)));
    try {
        if (!mayRunJobs(context, request))
            return errorResponse(403, QStringLiteral("stopping jobs needs administrator rights "
                                                     "or an active device of your own"));
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the job was not stopped"));
    }
    // Only the active job can be stopped; a finished one gets 409.
    if (context.jobs->activeId() != job->id)
        return errorResponse(409, QStringLiteral("job %1 is not running").arg(job->id));
    // Only a request to the engine; the job still ends through the board's polling, hence 202 with
    // state stopping.
    context.engine->abandonCurrentRequest();
    return jsonResponse(202, QJsonObject{{QStringLiteral("id"), job->id},
                                         {QStringLiteral("state"), QStringLiteral("stopping")}});
}

ApiResponse listJobs(ApiContext& context, ApiRequest& request) {
    if (!context.jobs)
        return errorResponse(503, QStringLiteral("this server runs no engine"));
    QDateTime since;
    int afterId = 0;
    if (request.query.hasQueryItem(QStringLiteral("since"))) {
        const QString text =
            request.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        bool isNumber = false;
        // A whole number is read as a job id: since=12 lists jobs 13 onward.
        afterId = text.toInt(&isNumber);
        if (!isNumber) {
            afterId = 0;
            // Otherwise an ISO 8601 time: jobs created at or after it.
            since = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (!since.isValid())
                return errorResponse(
                    400, QStringLiteral("bad query parameters"),
                    QJsonArray{fieldDetail(QStringLiteral("since"),
                                           QStringLiteral("since must be a job id or an ISO 8601 "
                                                          "time"))});
        }
    }
    QJsonArray jobs;
    for (const ApiJob& job : context.jobs->jobsSince(since, afterId))
        jobs.append(context.jobs->toJson(job));
    // Without since, every kept job in the order they were started.
    return jsonResponse(200, QJsonObject{{QStringLiteral("jobs"), jobs}});
}

} // namespace

void addJobRoutes(Router& router, ApiContext& context) {
    // The board needs the data module to read the log; with no board every job route answers 503.
    if (context.jobs)
        context.jobs->attach(context.dm);
    router.add({"POST", QStringLiteral("/api/v1/jobs"), Access::Token,
                [&context](ApiRequest& request) { return postJob(context, request); }});
    router.add({"GET", QStringLiteral("/api/v1/jobs/{n}"), Access::Token,
                [&context](ApiRequest& request) { return getJob(context, request); }});
    router.add({"POST", QStringLiteral("/api/v1/jobs/{n}/stop"), Access::Token,
                [&context](ApiRequest& request) { return stopJob(context, request); }});
    router.add({"GET", QStringLiteral("/api/v1/jobs"), Access::Token,
                [&context](ApiRequest& request) { return listJobs(context, request); }});
}

} // namespace zendra::http

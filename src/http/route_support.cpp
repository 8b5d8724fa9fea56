// Helpers of the route files; see route_support.h.
#include "http/route_support.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "http/plu_json.h"

#include <QJsonParseError>
#include <QSqlQuery>

namespace zendra::http {

std::optional<QJsonDocument> parseJsonBody(const ApiRequest& request, ApiResponse* refusal) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    // The message carries Qt's error text and the byte offset where parsing stopped.
    if (error.error != QJsonParseError::NoError) {
        *refusal = errorResponse(400, QStringLiteral("the body is not valid JSON: %1 at offset %2")
                                          .arg(error.errorString())
                                          .arg(error.offset));
        return std::nullopt;
    }
    return document;
}

std::optional<QJsonObject> parseJsonObject(const ApiRequest& request, ApiResponse* refusal) {
    // On a parse failure *refusal already holds the answer from parseJsonBody.
    const auto document = parseJsonBody(request, refusal);
    if (!document)
        return std::nullopt;
    if (!document->isObject()) {
        *refusal = errorResponse(400, QStringLiteral("the body must be a JSON object"));
        return std::nullopt;
    }
    return document->object();
}

// Probes the connection with a trivial query; the answer is 503 only when the probe fails and
// restoreIfLost cannot bring the connection back, otherwise the failure is taken as the step's own
// and becomes 500 with `what`.
ApiResponse databaseFailure(ApiContext& context, const QString& what) {
    const catalogue::Connection& connection = context.dm.connection();
    QSqlQuery probe(connection.db());
    if (!probe.exec(QStringLiteral("select 1")) && !connection.restoreIfLost())
        return errorResponse(503, QStringLiteral("the database cannot be reached"));
    return errorResponse(500, what);
}

// With GroupToDVC off everyone may; with it on only a request whose user is an administrator.
bool mayAddOrDelete(const ApiContext& context, const ApiRequest& request) {
    return !context.dm.settings().Communication.GroupToDVC ||
           (request.user && request.user->administrator);
}

ApiResponse forbidden(const QString& what) {
    return errorResponse(403, QStringLiteral("%1 needs administrator rights while one group per "
                                             "device is on")
                                  .arg(what));
}

bool mayRunJobs(const ApiContext& context, const ApiRequest& request) {
    // A request without a user never may.
    if (!request.user)
        return false;
    if (request.user->administrator)
        return true;
    // Counts the user's USERCNF rows with UPLDActive set; any one such row grants the right.
    QSqlQuery query = catalogue::runSql(
        context.dm.connection().db(),
        QStringLiteral("select count(*) from USERCNF where USERID = ? and UPLDActive = ?"),
        {request.user->number, true});
    return query.next() && query.value(0).toInt() > 0;
}

QJsonArray unknownKeys(const QJsonObject& object, std::initializer_list<const char*> known) {
    QJsonArray details;
    // Every key not in `known` gets its own detail; the comparison is exact and case-sensitive.
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char* name : known)
            found = found || it.key() == QLatin1String(name);
        if (!found)
            details.append(
                fieldDetail(it.key(), QStringLiteral("unknown field '%1'").arg(it.key())));
    }
    return details;
}

qint64 pathNumber(const ApiRequest& request, int index) {
    // An index past the collected numbers gives an empty string from value(), which converts to 0.
    return request.pathNumbers.value(index).toLongLong();
}

} // namespace zendra::http

// POST /api/v1/session logs a user of the desktop program in for the browser
// page (same users, password hashes and rights) and sets the session cookie;
// GET tells who is logged in and the CSRF token; DELETE logs out.
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "catalogue/users_password.h"
#include "http/api_server.h"
#include "http/event_hub.h"
#include "http/plu_json.h"
#include "http/route_support.h"
#include "http/web_auth.h"

#include <QSqlQuery>

namespace zendra::http {
namespace {

// The user row with this number, read on the data module's connection; throws
// DatabaseError.
std::optional<ApiUser> userById(ApiContext& context, int userId) {
    QSqlQuery query = catalogue::runSql(
        context.dm.connection().db(),
        QStringLiteral("select UserLogin, UserGrants from USERS where USERID = ?"), {userId});
    if (!query.next())
        return std::nullopt;
    // UserGrants 1 means administrator; any other value does not.
    return ApiUser{userId, query.value(0).toString(), query.value(1).toInt() == 1};
}

// The first user (by number) with this login whose password verifies.
std::optional<ApiUser> checkPassword(ApiContext& context, const QString& login,
                                     const QString& password) {
    // Several users may share a login; they are tried in USERID order and the first whose stored
    // hash verifies wins.
    QSqlQuery query = catalogue::runSql(
        context.dm.connection().db(),
        QStringLiteral("select USERID, UserLogin, UserPassword, UserGrants from USERS where "
                       "UserLogin = ? order by USERID"),
        {login});
    while (query.next())
        if (catalogue::verifyPassword(password, query.value(2).toString()))
            return ApiUser{query.value(0).toInt(), query.value(1).toString(),
                           query.value(3).toInt() == 1};
    // An unknown login and a wrong password both end here, so the caller cannot tell them apart.
    return std::nullopt;
}

// Different lengths or an empty first key never match, so a request without a CSRF token always
// fails the check.
bool sameKey(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size() || a.isEmpty())
        return false;
    char difference = 0; // the time taken tells nothing about where they differ
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= char(a[i] ^ b[i]);
    return difference == 0;
}

// HttpOnly keeps the cookie from page scripts and SameSite=Strict keeps it off cross-site
// requests; Max-Age 0 asks the browser to drop the cookie, which logOut uses; Secure is added only
// for secure requests.
QByteArray sessionCookie(const QByteArray& value, qint64 maxAge, bool secure) {
    QByteArray cookie =
        QByteArray(kSessionCookie) + '=' + value +
        "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(maxAge);
    if (secure)
        cookie += "; Secure";
    return cookie;
}

// A missing CSRF token is sent as JSON null rather than as an empty text.
QJsonObject sessionBody(const ApiUser& user, const QByteArray& csrf, bool mayRunJobs) {
    return QJsonObject{{QStringLiteral("user"), user.name},
                       {QStringLiteral("administrator"), user.administrator},
                       {QStringLiteral("may_run_jobs"), mayRunJobs},
                       {QStringLiteral("csrf_token"),
                        csrf.isEmpty() ? QJsonValue() : QJsonValue(QString::fromLatin1(csrf))}};
}

ApiResponse logIn(ApiContext& context, WebAuth& web, ApiRequest& request) {
    ApiResponse refusal;
    const auto body = parseJsonObject(request, &refusal);
    if (!body)
        return refusal;
    // Unknown keys and a user or password that is not a text are reported together.
    QJsonArray details = unknownKeys(*body, {"user", "password"});
    for (const char* key : {"user", "password"})
        if (!body->value(QLatin1String(key)).isString())
            details.append(fieldDetail(
                QLatin1String(key), QStringLiteral("%1 must be a text").arg(QLatin1String(key))));
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("the log-in is incomplete"), details);
    const QString login = body->value(QStringLiteral("user")).toString();
    const QString password = body->value(QStringLiteral("password")).toString();
    // The throttle is asked before the password is checked, so a held-back login gets 429 without
    // a database lookup; Retry-After carries the same seconds.
    if (const auto wait = web.throttle.retryAfter(login, request.clientAddress)) {
        ApiResponse busy = errorResponse(
            429, QStringLiteral("too many failed log-ins; try again in %1 s").arg(*wait));
        busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(*wait)));
        return busy;
    }
    std::optional<ApiUser> user;
    try {
        user = checkPassword(context, login, password);
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the log-in could not be checked"));
    }
    // A failure is recorded for this login and client address; a success is reported for the login
    // alone.
    if (!user) {
        web.throttle.failed(login, request.clientAddress);
        return errorResponse(401, QStringLiteral("wrong user name or password"));
    }
    web.throttle.succeeded(login);
    // mayRunJobs reads the user from the request, so it is set first.
    request.user = user;
    bool mayRun = false;
    try {
        mayRun = mayRunJobs(context, request);
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the log-in could not be checked"));
    }
    // The session is created only after every check passed, so a refused or failed log-in leaves
    // no session behind.
    const WebSession session = web.sessions.create(user->number);
    ApiResponse answer = jsonResponse(200, sessionBody(*user, session.csrf, mayRun));
    // The cookie lasts WebSessions::kMaxLifetime, counted in whole seconds.
    answer.headers.append(qMakePair(
        QByteArray("Set-Cookie"),
        sessionCookie(
            session.id,
            std::chrono::duration_cast<std::chrono::seconds>(WebSessions::kMaxLifetime).count(),
            request.secure)));
    return answer;
}

ApiResponse logOut(ApiContext& context, WebAuth& web, ApiRequest& request) {
    // Without a session nothing is removed, yet the clearing cookie is still sent and "ended" is
    // false.
    if (!request.sessionId.isEmpty()) {
        web.sessions.remove(request.sessionId);
        // The event hub is optional; when there is one it is told that this session closed.
        if (context.events)
            context.events->closeSession(request.sessionId);
    }
    ApiResponse answer =
        jsonResponse(200, QJsonObject{{QStringLiteral("ended"), !request.sessionId.isEmpty()}});
    answer.headers.append(
        qMakePair(QByteArray("Set-Cookie"), sessionCookie(QByteArray(), 0, request.secure)));
    return answer;
}

} // namespace

std::optional<ApiUser> checkWebSession(ApiContext& context, ApiRequest& request, int* status,
                                       QString* error) {
    // Checks in order: sessions off or an unknown cookie give 401, a missing CSRF token on a
    // changing method gives 403, then the user is read.
    if (!context.web) {
        *status = 401;
        *error = QStringLiteral("browser sessions are off");
        return std::nullopt;
    }
    const QByteArray id = cookieValue(request.cookie, kSessionCookie);
    const auto session = context.web->sessions.find(id);
    if (!session) {
        *status = 401;
        *error = QStringLiteral("the session has ended; log in again");
        return std::nullopt;
    }
    // GET and HEAD skip the CSRF check; every other method must send the session's token.
    const bool safe = request.method == "GET" || request.method == "HEAD";
    if (!safe && !sameKey(request.csrfToken, session->csrf)) {
        *status = 403;
        *error = QStringLiteral("the request lacks the session's CSRF token");
        return std::nullopt;
    }
    std::optional<ApiUser> user;
    try {
        user = userById(context, session->userId);
    } catch (const catalogue::DatabaseError&) {
        // When the lost connection is restored the whole check runs again; when it cannot be
        // restored the answer is 503.
        if (context.dm.connection().restoreIfLost())
            return checkWebSession(context, request, status, error);
        *status = 503;
        *error = QStringLiteral("the database cannot be reached");
        return std::nullopt;
    }
    // A session whose user row is gone is removed, so later requests with it fail at the find
    // step.
    if (!user) {
        context.web->sessions.remove(id);
        *status = 401;
        *error = QStringLiteral("the session's user no longer exists");
        return std::nullopt;
    }
    // Kept on the request for logOut and for the GET session body.
    request.sessionId = session->id;
    request.sessionCsrf = session->csrf;
    return user;
}

void addSessionRoutes(Router& router, ApiContext& context) {
    // Without WebAuth none of the session routes is added.
    if (!context.web)
        return;
    WebAuth& web = *context.web;
    // Public, since logging in is how a caller gets a session.
    router.add({"POST", QStringLiteral("/api/v1/session"), Access::Public,
                [&context, &web](ApiRequest& request) { return logIn(context, web, request); }});
    router.add(
        {"GET", QStringLiteral("/api/v1/session"), Access::Token, [&context](ApiRequest& request) {
             try {
                 // The rights are read again on every GET, so a change in USERCNF shows without a
                 // new log-in.
                 return jsonResponse(200, sessionBody(*request.user, request.sessionCsrf,
                                                      mayRunJobs(context, request)));
             } catch (const catalogue::DatabaseError&) {
                 return databaseFailure(context, QStringLiteral("the rights could not be read"));
             }
         }});
    router.add({"DELETE", QStringLiteral("/api/v1/session"), Access::Token,
                [&context, &web](ApiRequest& request) { return logOut(context, web, request); }});
}

} // namespace zendra::http

// The API's HTTP server; see api_server.h.
#include "http/api_server.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QSslServer>

#include <memory>

namespace zendra::http {
namespace {

// Methods outside these seven reach the router as "OTHER".
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

// Header names match case-insensitively and the first match wins; a missing header gives an empty
// array, which later steps read as absent, so no Authorization header means no bearer token.
QByteArray headerValue(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

// The fixed headers go before the route's own, and Content-Length is taken from the body, so every
// answer, errors included, is sent with nosniff, no-store and an exact length.
void writeResponse(QHttpServerResponder& responder, const ApiResponse& response) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto& [key, value] : response.headers)
        responder.writeHeader(key, value);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}

} // namespace

ApiServer::ApiServer(const Router& router, ServerHooks hooks, ConnectionLimits limits)
    : router_(router), hooks_(std::move(hooks)), limits_(limits) {}

ApiServer::~ApiServer() = default;

bool ApiServer::start(const ListenAddress& address, const TlsFiles& tls, QString* error) {
    std::unique_ptr<QTcpServer> server;
    // Any TLS file given selects the TLS server; a configuration that fails to load ends the start
    // with the error loadTls set. The handshake gets the same limit as a request.
    if (tls.any()) {
        const auto configuration = loadTls(tls, error);
        if (!configuration)
            return false;
        auto ssl = std::make_unique<GuardedSslServer>(limits_);
        ssl->setSslConfiguration(*configuration);
        ssl->setHandshakeTimeout(limits_.requestTimeoutMs);
        server = std::move(ssl);
    } else {
        server = std::make_unique<GuardedTcpServer>(limits_);
    }
    if (!server->listen(address.address, address.port)) {
        *error = QStringLiteral("cannot listen on %1 port %2: %3")
                     .arg(address.address.toString())
                     .arg(address.port)
                     .arg(server->errorString());
        return false;
    }
    // Read after listen, so a requested port 0 reports the port the system chose.
    port_ = server->serverPort();
    tls_ = tls.any();
    // The Qt parent makes this object delete the listener; release hands it over only after listen
    // succeeded, so a failed start frees it through the unique_ptr.
    server->setParent(this);
    bind(server.release()); // owned by this server from here on
    return true;
}

const Route* ApiServer::admit(ApiRequest& request, QString* routeName, QString* userName,
                              ApiResponse* refusal) const {
    const RouteMatch match = router_.match(request);
    *routeName = match.name;
    if (!match.route) {
        *refusal = errorResponse(match.status, match.error);
        return nullptr;
    }
    const Route& route = *match.route;
    // The scheme match is case-sensitive and needs the space; the token is the rest after those 7
    // bytes, trimmed.
    const bool bearer = request.authorization.startsWith("Bearer ");
    const bool needsToken = route.access == Access::Token ||
                            (route.access == Access::Metrics && hooks_.metricsNeedToken);
    // Without metricsNeedToken, metrics are refused to non-loopback clients with 403 before any
    // credential is looked at.
    if (route.access == Access::Metrics && !hooks_.metricsNeedToken && !request.loopbackClient) {
        *refusal = errorResponse(403, QStringLiteral("metrics are served to this machine only"));
        return nullptr;
    }
    const QByteArray session = cookieValue(request.cookie, kSessionCookie);
    // A bearer header takes precedence over the session cookie: the cookie is used only when the
    // route needs a user, no bearer header is given and a session hook exists.
    if (needsToken && !bearer && !session.isEmpty() && hooks_.checkSession) {
        int status = 401;
        QString error;
        request.user = hooks_.checkSession(request, &status, &error);
        if (!request.user) {
            *refusal = errorResponse(status, error);
            return nullptr;
        }
        *userName = request.user->name;
    } else if (needsToken) {
        if (!bearer) {
            *refusal = errorResponse(401, QStringLiteral("a bearer token is required"));
            refusal->headers.append(
                qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
            return nullptr;
        }
        int status = 401;
        QString error;
        request.user = hooks_.checkToken(request.authorization.mid(7).trimmed(), &status, &error);
        if (!request.user) {
            *refusal = errorResponse(status, error);
            // Only a 401 adds the invalid_token challenge; a 503 from an unreachable database
            // carries none.
            if (status == 401)
                refusal->headers.append(qMakePair(QByteArray("WWW-Authenticate"),
                                                  QByteArray("Bearer error=\"invalid_token\"")));
            return nullptr;
        }
        *userName = request.user->name;
    }
    // Routes that need no token pass with request.user unset and the user name left as "-".
    return &route;
}

bool ApiServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    QElapsedTimer clock;
    clock.start();
    if (ConnectionGuard* guard = ConnectionGuard::of(socket))
        guard->requestTaken();

    ApiRequest api;
    api.method = methodName(request.method());
    api.path = request.url().path();
    api.query = request.query();
    api.body = request.body();
    api.accept = headerValue(request, "Accept");
    api.authorization = headerValue(request, "Authorization");
    api.loopbackClient = request.remoteAddress().isLoopback();
    api.cookie = headerValue(request, "Cookie");
    api.csrfToken = headerValue(request, "X-CSRF-Token");
    api.acceptLanguage = headerValue(request, "Accept-Language");
    api.clientAddress = request.remoteAddress().toString();
    // secure follows the server's mode, not anything the request says.
    api.secure = tls_;

    QString routeName;
    QString userName = QStringLiteral("-");
    ApiResponse refusal;
    const Route* route = admit(api, &routeName, &userName, &refusal);
    // A grouped route's handler runs inside the write group with its own copy of the request; the
    // answer callback writes only if the QPointer still holds a connected socket, and otherwise
    // reports to finished with no socket, so no guard is touched.
    if (route && route->grouped) {
        // Answered when its group has been stored; the socket may be gone by then.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        hooks_.writes->add([route, api]() mutable { return route->handler(api); },
                           [this, responder, socket = QPointer<QTcpSocket>(socket), api, routeName,
                            userName, clock](const ApiResponse& response) {
                               const bool open =
                                   socket && socket->state() == QAbstractSocket::ConnectedState;
                               if (open)
                                   writeResponse(*responder, response);
                               finished(open ? socket.data() : nullptr, api, routeName, userName,
                                        response.status, clock.nsecsElapsed());
                           });
        return true;
    }
    // A refused request gets the refusal from admit as its answer and goes through the same write,
    // log and metrics steps as a handled one.
    ApiResponse response = route ? route->handler(api) : refusal;
    if (response.takeOver && response.takeOver(socket)) {
        // The stream keeps the connection: no answer ends, no idle time-out runs.
        finished(nullptr, api, routeName, userName, response.status, clock.nsecsElapsed());
        return true;
    }
    // takeOver was set but declined, so the route's answer is replaced by 503.
    if (response.takeOver)
        response = errorResponse(503, QStringLiteral("too many event streams are open"));
    QHttpServerResponder responder = makeResponder(request, socket);
    writeResponse(responder, response);
    finished(socket, api, routeName, userName, response.status, clock.nsecsElapsed());
    // Every path returns true, so Qt's missingHandler is not reached for requests handled here.
    return true;
}

void ApiServer::finished(QTcpSocket* socket, const ApiRequest& request, const QString& routeName,
                         const QString& userName, int status, qint64 nanoseconds) const {
    // A null socket, whether gone or taken by a stream, skips requestAnswered.
    if (ConnectionGuard* guard = socket ? ConnectionGuard::of(socket) : nullptr)
        guard->requestAnswered();
    // For example, 12345678 ns is 0.0123 s and is logged as "12.3 ms".
    const double seconds = double(nanoseconds) / 1e9;
    if (hooks_.log)
        hooks_.log(QStringLiteral("http: %1 %2 %3 %4 ms user %5")
                       .arg(QString::fromLatin1(request.method), routeName)
                       .arg(status)
                       .arg(seconds * 1000.0, 0, 'f', 1)
                       .arg(userName));
    if (hooks_.observe)
        hooks_.observe(routeName, status, seconds);
}

// This answer goes out without a log line or a metrics observation, since finished is not called.
void ApiServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    writeResponse(responder, errorResponse(404, QStringLiteral("no such resource")));
}

} // namespace zendra::http

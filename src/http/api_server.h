// The HTTP server of the API on the engine's event loop: takes each complete
// request from Qt's HTTP server, finds its route, checks the token or the
// browser session, runs the
// route and writes its answer; every request gives one log line (method, route,
// status, duration, user; never the token) and one observation for the metrics.
//
// Threads: create, use and destroy on one thread with an event loop (the main
// thread of zendra-cli serve); the routes run on it.
#pragma once

#include "http/connection_limits.h"
#include "http/listen_address.h"
#include "http/router.h"
#include "http/write_group.h"

#include <QAbstractHttpServer>

#include <functional>
#include <memory>

namespace zendra::http {

// The token check: the user behind a bearer token, or nullopt with *status
// (401 unknown or revoked, 503 database unreachable) and *error.
using TokenCheck =
    std::function<std::optional<ApiUser>(const QByteArray& token, int* status, QString* error)>;

// The session check of a request carrying the session cookie: the user, with
// request.sessionId and sessionCsrf set; or nullopt with *status (401 ended,
// 403 a state-changing request without the session's CSRF token, 503) and *error.
using SessionCheck =
    std::function<std::optional<ApiUser>(ApiRequest& request, int* status, QString* error)>;

inline constexpr char kSessionCookie[] = "zendra_session";

struct ServerHooks {
    TokenCheck checkToken;
    SessionCheck checkSession; // empty: no browser sessions
    // True: /metrics needs a token; false: only loopback clients may scrape it.
    bool metricsNeedToken = false;
    std::function<void(const QString& line)> log;
    // Called after each answer: route name, status, seconds taken.
    std::function<void(const QString& route, int status, double seconds)> observe;
    // Where grouped routes run; required when the router has any.
    WriteGroup* writes = nullptr;
};

class ApiServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    ApiServer(const Router& router, ServerHooks hooks, ConnectionLimits limits = {});
    ~ApiServer() override;

    // Starts listening; false and *error when the address cannot be used.
    bool start(const ListenAddress& address, const TlsFiles& tls, QString* error);
    quint16 port() const { return port_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    // The route of an authorised request, or null and *refusal.
    const Route* admit(ApiRequest& request, QString* routeName, QString* userName,
                       ApiResponse* refusal) const;
    // The request's log line, metrics and connection bookkeeping.
    void finished(QTcpSocket* socket, const ApiRequest& request, const QString& routeName,
                  const QString& userName, int status, qint64 nanoseconds) const;

    const Router& router_;
    ServerHooks hooks_;
    ConnectionLimits limits_;
    quint16 port_ = 0;
    bool tls_ = false;
};

} // namespace zendra::http

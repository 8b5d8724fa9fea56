// The HTTP API of zendra-cli serve, assembled: the routes on the data module and
// the engine, the token check against ApiTokens, the metrics, and the server.
//
// Threads: create, start and destroy on the thread of the data module's
// connection, which must run an event loop.
#pragma once

#include "http/api_context.h"
#include "http/api_server.h"
#include "http/listen_address.h"

#include <functional>
#include <memory>

namespace zendra::http {

struct ApiSetup {
    ListenAddress address;
    TlsFiles tls;
    bool metricsNeedToken = false;
    ConnectionLimits limits;
    std::function<void(const QString& line)> log;
};

class ApiService {
public:
    explicit ApiService(ApiContext context);
    ~ApiService();
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    bool start(const ApiSetup& setup, QString* error);
    quint16 port() const;

private:
    std::optional<ApiUser> checkToken(const QByteArray& token, int* status, QString* error);

    ApiContext context_;
    Router router_;
    WriteGroup writes_{context_};
    std::unique_ptr<ApiServer> server_; // before writes_ goes: it holds their answers
};

} // namespace zendra::http

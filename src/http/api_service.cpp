// Assembly of the HTTP API; see api_service.h.
#include "http/api_service.h"

#include "catalogue/tdm1.h"
#include "http/metrics.h"
#include "http/token_store.h"
#include "http/web_auth.h"

namespace zendra::http {

// Each add function gets the member context_, which lives as long as the service, not the
// constructor's argument.
ApiService::ApiService(ApiContext context) : context_(context) {
    addHealthRoutes(router_, context_);
    addCatalogueRoutes(router_, context_);
    addPriceRoutes(router_, context_);
    addJobRoutes(router_, context_);
    addDeviceRoutes(router_, context_);
    addSalesRoutes(router_, context_);
    addMetricsRoutes(router_, context_);
    addSessionRoutes(router_, context_);
    addEventRoutes(router_, context_);
    addDeviceLogRoutes(router_, context_);
    addWebRoutes(router_, context_);
}

ApiService::~ApiService() = default;

std::optional<ApiUser> ApiService::checkToken(const QByteArray& token, int* status,
                                              QString* error) {
    // A TokenStore is made for each check, on the data module's connection.
    const TokenStore tokens(context_.dm.connection());
    ApiUser user;
    TokenLookup found = tokens.find(token, &user, error);
    // A connection the server dropped is opened again once; a database that is
    // still away makes this request 503, and the next one tries again.
    if (found == TokenLookup::Failed && context_.dm.connection().restoreIfLost())
        found = tokens.find(token, &user, error);
    // Only Failed maps to 503; every other result that is not Found gives 401 with whatever error
    // text find left.
    switch (found) {
    case TokenLookup::Found:
        return user;
    case TokenLookup::Failed:
        *status = 503;
        *error = QStringLiteral("the database cannot be reached");
        return std::nullopt;
    default:
        *status = 401;
        return std::nullopt;
    }
}

bool ApiService::start(const ApiSetup& setup, QString* error) {
    ServerHooks hooks;
    // The hooks capture this; the server that calls them is held in server_ and destroyed with the
    // service.
    hooks.checkToken = [this](const QByteArray& token, int* status, QString* message) {
        return checkToken(token, status, message);
    };
    // Without web auth the session hook stays empty, and admit then ignores the session cookie.
    if (context_.web)
        hooks.checkSession = [this](ApiRequest& request, int* status, QString* message) {
            return checkWebSession(context_, request, status, message);
        };
    hooks.metricsNeedToken = setup.metricsNeedToken;
    hooks.writes = &writes_;
    hooks.log = setup.log;
    // With no metrics object, observe stays empty and finished skips it.
    if (context_.metrics)
        hooks.observe = [metrics = context_.metrics](const QString& route, int status,
                                                     double seconds) {
            metrics->observeRequest(route, status, seconds);
        };
    // A second start replaces server_, destroying the first server and its listener.
    server_ = std::make_unique<ApiServer>(router_, std::move(hooks), setup.limits);
    return server_->start(setup.address, setup.tls, error);
}

quint16 ApiService::port() const {
    // Gives 0 until start has created a server.
    return server_ ? server_->port() : 0;
}

} // namespace zendra::http

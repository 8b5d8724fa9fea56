// The table of API routes: method, path pattern and who may call it. A pattern
// segment "{n}" takes a whole number; the route's name (the pattern) is what the
// request log and the metrics show, so that numbers never make new series.
//
// Threads: built once, then read from the server's thread.
#pragma once

#include "http/api_message.h"

#include <functional>
#include <vector>

namespace zendra::http {

enum class Access {
    Public,  // no token
    Token,   // a valid API token; the route checks rights of its own
    Metrics, // loopback or a token, as configured
};

struct Route {
    QByteArray method;
    QString pattern; // "/api/v1/plus/{n}"
    Access access = Access::Token;
    std::function<ApiResponse(ApiRequest&)> handler;
    // A catalogue write that runs inside a transaction the server holds and
    // shares its commit with the writes arriving with it (write_group.h).
    bool grouped = false;
};

struct RouteMatch {
    const Route* route = nullptr; // null: see status
    int status = 404;             // 404 unknown path, 405 wrong method, 400 bad number
    QString error;
    QString name; // the pattern, or "unmatched"
};

class Router {
public:
    void add(Route route) { routes_.push_back(std::move(route)); }
    // Finds the route and fills request.pathNumbers.
    RouteMatch match(ApiRequest& request) const;
    const std::vector<Route>& routes() const { return routes_; }

private:
    std::vector<Route> routes_;
};

} // namespace zendra::http

// Log-in for the browser page: the sessions, the failed log-in limits and the
// check that authenticates a request by its session cookie.
//
// Threads: the server's thread.
#pragma once

#include "http/api_context.h"
#include "http/login_throttle.h"
#include "http/web_sessions.h"

namespace zendra::http {

struct WebAuth {
    explicit WebAuth(std::chrono::seconds idle, ThrottleLimits limits = {})
        : sessions(idle), throttle(limits) {}
    WebSessions sessions;
    LoginThrottle throttle;
};

// The user of the request's session, read now (changed rights count at once);
// state-changing methods must carry the session's CSRF token.
std::optional<ApiUser> checkWebSession(ApiContext& context, ApiRequest& request, int* status,
                                       QString* error);

} // namespace zendra::http

// GET /api/v1/events: the event stream of the page (Server-Sent Events). It
// opens with a "hello" event holding every device's live state; then device
// state changes, job starts and ends and each device's progress and result.
#include "http/device_states.h"
#include "http/event_hub.h"
#include "http/route_support.h"

#include <QTcpSocket>

namespace zendra::http {
namespace {

ApiResponse openStream(ApiContext& context, ApiRequest& request) {
    QJsonObject states;
    if (context.states)
        for (auto it = context.states->all().cbegin(); it != context.states->all().cend(); ++it)
            states.insert(QString::number(it.key()), it.value());
    const QJsonObject hello{{QStringLiteral("user"), request.user->name},
                            {QStringLiteral("states"), states}};
    ApiResponse response;
    response.takeOver = [hub = context.events, session = request.sessionId,
                         hello](QTcpSocket* socket) { return hub->open(socket, session, hello); };
    return response;
}

} // namespace

void addEventRoutes(Router& router, ApiContext& context) {
    if (!context.events)
        return;
    router.add({"GET", QStringLiteral("/api/v1/events"), Access::Token,
                [&context](ApiRequest& request) { return openStream(context, request); }});
}

} // namespace zendra::http

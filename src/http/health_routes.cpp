// GET /api/v1/health (no token) and GET /api/v1/openapi.json: whether the
// engine and the database work, for load balancers and monitoring; the
// description of the API for clients.
#include "catalogue/tdm1.h"
#include "core/engine.h"
#include "http/api_context.h"

#include <QFile>
#include <QJsonObject>
#include <QSqlQuery>

// The resource lives in a static library: its registration must be referenced
// explicitly, outside any namespace, or the linker drops it.
static void registerApiResource() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(http);
        return true;
    }();
    (void)registered;
}

namespace zendra::http {
namespace {

bool databaseAnswers(catalogue::TDM1& dm) {
    QSqlQuery probe(dm.connection().db());
    if (probe.exec(QStringLiteral("select 1")))
        return true;
    return dm.connection().restoreIfLost();
}

} // namespace

void addHealthRoutes(Router& router, ApiContext& context) {
    router.add({"GET", QStringLiteral("/api/v1/health"), Access::Public, [&context](ApiRequest&) {
                    const bool database = databaseAnswers(context.dm);
                    QString engine = QStringLiteral("none");
                    if (context.engine)
                        engine = context.engine->terminated() ? QStringLiteral("stopped")
                                 : context.engine->busy()     ? QStringLiteral("busy")
                                                              : QStringLiteral("idle");
                    const QJsonObject body{
                        {QStringLiteral("status"),
                         database ? QStringLiteral("ok") : QStringLiteral("degraded")},
                        {QStringLiteral("engine"), engine},
                        {QStringLiteral("database"),
                         context.dm.database().engine() == catalogue::Engine::PostgreSQL
                             ? QStringLiteral("postgresql")
                             : QStringLiteral("sqlite")},
                        {QStringLiteral("database_reachable"), database},
                        {QStringLiteral("version"), QStringLiteral(ZENDRA_VERSION)}};
                    return jsonResponse(database ? 200 : 503, body);
                }});
    router.add({"GET", QStringLiteral("/api/v1/openapi.json"), Access::Public, [](ApiRequest&) {
                    registerApiResource();
                    QFile file(QStringLiteral(":/zendra/http/openapi.json"));
                    if (!file.open(QIODevice::ReadOnly))
                        return errorResponse(500, QStringLiteral("the API description is missing"));
                    ApiResponse response;
                    response.body = file.readAll();
                    return response;
                }});
}

} // namespace zendra::http

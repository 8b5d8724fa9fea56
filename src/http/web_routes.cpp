// The browser page: GET / and its files under /web/ from the program's
// resources, with headers that let only the page's own scripts and styles run
// (no inline script, no framing); GET /api/v1/texts?lang= gives its texts (the
// language from Accept-Language when none is asked for).
#include "http/route_support.h"
#include "http/web_texts.h"

#include <QFile>

#include <memory>

// The resource lives in a static library: its registration must be referenced
// explicitly, outside any namespace, or the linker drops it.
static void registerWebResource() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(web);
        return true;
    }();
    (void)registered;
}

namespace zendra::http {
namespace {

struct WebFile {
    const char* path;     // as requested
    const char* resource; // under :/zendra/web/
    const char* type;
};

constexpr WebFile kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/web/app.css", "app.css", "text/css; charset=utf-8"},
    {"/web/app.js", "app.js", "text/javascript; charset=utf-8"},
    {"/web/api.js", "api.js", "text/javascript; charset=utf-8"},
    {"/web/fleet.js", "fleet.js", "text/javascript; charset=utf-8"},
    {"/web/device.js", "device.js", "text/javascript; charset=utf-8"},
    {"/web/chart.js", "chart.js", "text/javascript; charset=utf-8"},
    {"/web/dom.js", "dom.js", "text/javascript; charset=utf-8"},
    {"/web/favicon.svg", "favicon.svg", "image/svg+xml"},
};

void addPageHeaders(ApiResponse& response) {
    const QList<QPair<QByteArray, QByteArray>> headers = {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
    };
    response.headers.append(headers);
}

ApiResponse webFile(const WebFile& file) {
    registerWebResource();
    QFile resource(QStringLiteral(":/zendra/web/") + QLatin1String(file.resource));
    if (!resource.open(QIODevice::ReadOnly))
        return errorResponse(404, QStringLiteral("no such resource"));
    ApiResponse response;
    response.contentType = file.type;
    response.body = resource.readAll();
    addPageHeaders(response);
    return response;
}

} // namespace

void addWebRoutes(Router& router, ApiContext&) {
    for (const WebFile& file : kFiles)
        router.add({"GET", QLatin1String(file.path), Access::Public,
                    [&file](ApiRequest&) { return webFile(file); }});
    auto texts = std::make_shared<const WebTexts>();
    router.add(
        {"GET", QStringLiteral("/api/v1/texts"), Access::Public, [texts](ApiRequest& request) {
             QString language = request.query.queryItemValue(QStringLiteral("lang"));
             if (language.isEmpty())
                 language = WebTexts::chooseLanguage(request.acceptLanguage);
             return jsonResponse(200, texts->texts(language));
         }});
}

} // namespace zendra::http

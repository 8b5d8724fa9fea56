// One API request as the routes see it, and the answer they give: plain values,
// so that routes can be tested without sockets. Errors share one JSON shape:
// {"error": "...", "details": [...]}.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>

#include <optional>

class QTcpSocket;

namespace zendra::http {

struct ApiUser {
    int number = 0;
    QString name;
    bool administrator = false;
};

struct ApiRequest {
    QByteArray method; // "GET", "PUT", ...
    QString path;
    QUrlQuery query;
    QByteArray body;
    QByteArray accept;
    QStringList pathNumbers;     // the {n} parts of the matched route, as given
    std::optional<ApiUser> user; // set once the token was checked
    bool loopbackClient = false;
    QByteArray authorization; // the header; never logged
    QByteArray cookie;        // the Cookie header; never logged
    QByteArray csrfToken;     // the X-CSRF-Token header
    QByteArray acceptLanguage;
    QString clientAddress;
    bool secure = false; // came over TLS
    // Set when a browser session authenticated the request.
    QByteArray sessionId;
    QByteArray sessionCsrf;
};

// The value of the named cookie in a Cookie header; empty when absent.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name);

struct ApiResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Set by a route that answers on the socket itself (an event stream): it
    // takes the connection, or returns false and the client gets 503.
    std::function<bool(QTcpSocket*)> takeOver;
};

ApiResponse jsonResponse(int status, const QJsonDocument& document);
ApiResponse jsonResponse(int status, const QJsonObject& object);
ApiResponse errorResponse(int status, const QString& message,
                          const QJsonArray& details = QJsonArray());

// The query parameter as a whole number within the range: nullopt when absent;
// *error set (and nullopt) when present but not such a number.
std::optional<qint64> queryNumber(const ApiRequest& request, const QString& name, qint64 lowest,
                                  qint64 highest, QString* error);
// The query parameter as an RFC 3339 time (2026-05-01T08:00:00Z, an offset such
// as +04:00, fractions of a second allowed), in UTC: nullopt when absent; *error
// set (and nullopt) when present but not such a time.
std::optional<QDateTime> queryTime(const ApiRequest& request, const QString& name, QString* error);

} // namespace zendra::http

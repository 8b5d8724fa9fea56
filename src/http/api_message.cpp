// JSON answers and query parsing shared by the routes; see api_message.h.
#include "http/api_message.h"

#include <QJsonObject>

namespace zendra::http {

ApiResponse jsonResponse(int status, const QJsonDocument& document) {
    ApiResponse response;
    response.status = status;
    response.body = document.toJson(QJsonDocument::Compact);
    return response;
}

ApiResponse jsonResponse(int status, const QJsonObject& object) {
    return jsonResponse(status, QJsonDocument(object));
}

ApiResponse errorResponse(int status, const QString& message, const QJsonArray& details) {
    return jsonResponse(status, QJsonObject{{QStringLiteral("error"), message},
                                            {QStringLiteral("details"), details}});
}

std::optional<qint64> queryNumber(const ApiRequest& request, const QString& name, qint64 lowest,
                                  qint64 highest, QString* error) {
    if (!request.query.hasQueryItem(name))
        return std::nullopt;
    const QString text = request.query.queryItemValue(name, QUrl::FullyDecoded);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < lowest || value > highest) {
        *error = QStringLiteral("%1 must be a whole number from %2 to %3")
                     .arg(name)
                     .arg(lowest)
                     .arg(highest);
        return std::nullopt;
    }
    return value;
}

QByteArray cookieValue(const QByteArray& header, const QByteArray& name) {
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) == name)
            return pair.mid(equals + 1);
    }
    return QByteArray();
}

} // namespace zendra::http

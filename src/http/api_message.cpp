// JSON answers and query parsing shared by the routes; see api_message.h.
#include "http/api_message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>

namespace zendra::http {

ApiResponse jsonResponse(int status, const QJsonDocument& document) {
    ApiResponse response;
    response.status = status;
    // Compact output: the body carries no indentation or line breaks.
    response.body = document.toJson(QJsonDocument::Compact);
    return response;
}

ApiResponse jsonResponse(int status, const QJsonObject& object) {
    return jsonResponse(status, QJsonDocument(object));
}

// Every error carries both keys; details is an empty array when the caller gives none.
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
    // For a present but bad value *error is written, so error must be non-null whenever the
    // parameter can be present; limit=0 with the range 1 to 100 gives "limit must be a whole
    // number from 1 to 100", and limit=abc fails the same way.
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
    // Parts are split on ';' and trimmed; equals > 0 skips parts with no name, the first part with
    // the name wins, and its value comes back unquoted and undecoded, so "a=1; zendra_session=x=y"
    // gives "x=y".
    for (const QByteArray& part : header.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) == name)
            return pair.mid(equals + 1);
    }
    return QByteArray();
}

std::optional<QDateTime> queryTime(const ApiRequest& request, const QString& name, QString* error) {
    if (!request.query.hasQueryItem(name))
        return std::nullopt;
    const QString text = request.query.queryItemValue(name, QUrl::FullyDecoded);
    // Date, time and an offset are all required; a lone date or a local time
    // would be read in whatever zone the server runs in.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?([Zz]|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    QDateTime time;
    if (match.hasMatch()) {
        // Milliseconds are what is stored; finer digits are cut off.
        const QString fraction = (match.captured(3) + QStringLiteral("000")).left(3);
        const QString zone = match.captured(4).toUpper();
        time = QDateTime::fromString(match.captured(1) + QLatin1Char('T') + match.captured(2) +
                                         QLatin1Char('.') + fraction + zone,
                                     Qt::ISODateWithMs);
    }
    // A string that fits the pattern can still name no real time, such as month 13 or 25:00:00, so
    // the parse result is checked as well.
    if (!time.isValid()) {
        *error =
            QStringLiteral("%1 must be an RFC 3339 time such as 2026-05-01T08:00:00Z").arg(name);
        return std::nullopt;
    }
    // 2026-05-01T08:00:00+04:00 comes back as 04:00 UTC on the same day.
    return time.toUTC();
}

} // namespace zendra::http

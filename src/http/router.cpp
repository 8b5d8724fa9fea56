// Route matching; see router.h.
#include "http/router.h"

#include <limits>

namespace zendra::http {
namespace {

// No: the pattern does not fit the path; Yes: it fits; BadNumber: it fits except that a "{n}"
// segment is not an accepted number.
enum class SegmentMatch { No, Yes, BadNumber };

// Compares the path with the pattern segment by segment; numbers collects the
// texts under "{n}".
SegmentMatch matchPattern(const QStringList& pattern, const QStringList& path, QStringList* numbers,
                          QString* badSegment) {
    // Splitting keeps empty segments, so "/a/b" and "/a/b/" have different counts and never match
    // each other.
    if (pattern.size() != path.size())
        return SegmentMatch::No;
    QStringList found;
    bool bad = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1String("{n}")) {
            bool ok = false;
            const qint64 value = path[i].toLongLong(&ok);
            // Accepts 0 up to qint32's maximum; a leading '+' is refused although toLongLong reads
            // it, so "+5", "-1" and "2147483648" are all bad.
            if (!ok || value < 0 || value > std::numeric_limits<qint32>::max() ||
                path[i].startsWith(QLatin1Char('+'))) {
                bad = true;
                *badSegment = path[i];
            }
            // The loop goes on after a bad number, so a later literal mismatch still yields No
            // rather than BadNumber.
            found.append(path[i]);
        } else if (pattern[i] != path[i]) {
            return SegmentMatch::No;
        }
    }
    *numbers = found;
    return bad ? SegmentMatch::BadNumber : SegmentMatch::Yes;
}

} // namespace

RouteMatch Router::match(ApiRequest& request) const {
    const QStringList path = request.path.split(QLatin1Char('/'));
    RouteMatch result;
    // Stays "unmatched" only when no pattern fits the path.
    result.name = QStringLiteral("unmatched");
    for (const Route& route : routes_) {
        QStringList numbers;
        QString badSegment;
        const SegmentMatch found =
            matchPattern(route.pattern.split(QLatin1Char('/')), path, &numbers, &badSegment);
        if (found == SegmentMatch::No)
            continue;
        result.name = route.pattern;
        // A bad number answers 400 at once, before the method is compared.
        if (found == SegmentMatch::BadNumber) {
            result.status = 400;
            result.error = QStringLiteral("'%1' in the path is not a number from 0 to %2")
                               .arg(badSegment)
                               .arg(std::numeric_limits<qint32>::max());
            return result;
        }
        // This 405 stays in result unless a later route with the same pattern takes the method.
        if (route.method != request.method) {
            result.status = 405;
            result.error = QStringLiteral("method %1 is not allowed here")
                               .arg(QString::fromLatin1(request.method));
            continue; // another route may take this method on the same path
        }
        request.pathNumbers = numbers;
        result.route = &route;
        result.status = 200;
        result.error.clear();
        return result;
    }
    // The status is still 404 only when no pattern fit; a 405 keeps its own message.
    if (result.status == 404)
        result.error = QStringLiteral("no such resource: %1").arg(request.path);
    return result;
}

} // namespace zendra::http

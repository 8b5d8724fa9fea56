// Limits on failed log-ins, per user name and per client address: more than
// the allowed failures within the window refuse further attempts (without
// checking the password) until the oldest counted failure leaves the window.
//
// Threads: the server's thread.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zendra::http {

struct ThrottleLimits {
    int perUser = 5;
    int perAddress = 20;
    int windowSeconds = 300;
};

class LoginThrottle {
public:
    using Clock = std::function<QDateTime()>;
    explicit LoginThrottle(ThrottleLimits limits = {}, Clock clock = {});

    // Seconds until another attempt for this user from this address is taken;
    // nullopt when it may be made now.
    std::optional<int> retryAfter(const QString& user, const QString& address);
    void failed(const QString& user, const QString& address);
    // A successful log-in clears the user's failures (not the address's).
    void succeeded(const QString& user);

private:
    std::optional<int> wait(const QString& key, int limit, const QDateTime& now);
    void prune(const QDateTime& now);
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

    ThrottleLimits limits_;
    Clock clock_;
    QHash<QString, QList<QDateTime>> failures_; // "u:" + user, "a:" + address
};

} // namespace zendra::http

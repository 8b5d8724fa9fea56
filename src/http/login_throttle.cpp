// Failed log-in limits; see login_throttle.h.
#include "http/login_throttle.h"

#include <algorithm>

namespace zendra::http {
namespace {

constexpr int kMaxKeys = 100000; // beyond this, stale keys are pruned first

// The "u:" and "a:" prefixes keep user names and addresses apart within one hash, so a user named
// like an address does not share that address's count.
QString userKey(const QString& user) {
    return QStringLiteral("u:") + user;
}
QString addressKey(const QString& address) {
    return QStringLiteral("a:") + address;
}

} // namespace

LoginThrottle::LoginThrottle(ThrottleLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)) {}

// Drops this key's failures older than the window, erasing the key once none are left, and refuses
// only when at least limit recent failures remain. Example: limit 5, window 300, failures at 0,
// 10, 20, 30 and 40, now 100: times[0] must age out, so the wait is 300 - 100 = 200 seconds.
std::optional<int> LoginThrottle::wait(const QString& key, int limit, const QDateTime& now) {
    auto found = failures_.find(key);
    if (found == failures_.end())
        return std::nullopt;
    QList<QDateTime>& times = *found;
    times.erase(std::remove_if(
                    times.begin(), times.end(),
                    [&](const QDateTime& at) { return at.secsTo(now) >= limits_.windowSeconds; }),
                times.end());
    if (times.isEmpty()) {
        failures_.erase(found);
        return std::nullopt;
    }
    if (times.size() < limit)
        return std::nullopt;
    // The attempt is taken again once enough failures have left the window.
    const QDateTime& freeing = times[times.size() - limit];
    return std::max<qint64>(1, limits_.windowSeconds - freeing.secsTo(now));
}

// Both keys are checked, and pruned, on each call; when both refuse, the longer wait is returned.
std::optional<int> LoginThrottle::retryAfter(const QString& user, const QString& address) {
    const QDateTime at = now();
    const auto byUser = wait(userKey(user), limits_.perUser, at);
    const auto byAddress = wait(addressKey(address), limits_.perAddress, at);
    if (byUser && byAddress)
        return std::max(*byUser, *byAddress);
    return byUser ? byUser : byAddress;
}

// Drops keys whose newest failure has left the window; when every key has a recent failure,
// nothing is removed.
void LoginThrottle::prune(const QDateTime& now) {
    for (auto it = failures_.begin(); it != failures_.end();) {
        const bool stale = it->isEmpty() || it->last().secsTo(now) >= limits_.windowSeconds;
        it = stale ? failures_.erase(it) : std::next(it);
    }
}

void LoginThrottle::failed(const QString& user, const QString& address) {
    const QDateTime at = now();
    if (failures_.size() >= kMaxKeys)
        prune(at);
    // Each failure counts against both the user and the address.
    for (const QString& key : {userKey(user), addressKey(address)}) {
        QList<QDateTime>& times = failures_[key];
        times.append(at);
        // Only the newest failures can matter for the limit.
        const int keep = std::max(limits_.perUser, limits_.perAddress);
        if (times.size() > keep)
            times.remove(0, times.size() - keep);
    }
}

void LoginThrottle::succeeded(const QString& user) {
    failures_.remove(userKey(user));
}

} // namespace zendra::http

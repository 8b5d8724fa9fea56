// Browser sessions of the HTTP server, in memory (a restart logs everyone out):
// a random session id for the HttpOnly cookie and a random CSRF token that every
// state-changing request of the session must echo in a header. A session ends
// after it has been unused for the idle time, and at the latest after
// kMaxLifetime.
//
// Threads: the server's thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <chrono>
#include <functional>
#include <optional>

namespace zendra::http {

struct WebSession {
    QByteArray id;
    QByteArray csrf;
    int userId = 0;
    QDateTime created;
    QDateTime lastUsed;
};

class WebSessions {
public:
    static constexpr std::chrono::hours kMaxLifetime{12};
    static constexpr int kMaxSessions = 10000;
    using Clock = std::function<QDateTime()>;

    explicit WebSessions(std::chrono::seconds idle, Clock clock = {});

    WebSession create(int userId);
    // The live session with this id, marked used now; expired ones are dropped.
    std::optional<WebSession> find(const QByteArray& id);
    void remove(const QByteArray& id);
    std::chrono::seconds idle() const { return idle_; }

private:
    bool expired(const WebSession& session, const QDateTime& now) const;
    void dropExpired(const QDateTime& now);
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

    std::chrono::seconds idle_;
    Clock clock_;
    QHash<QByteArray, WebSession> sessions_;
};

// 256 random bits in URL-safe base64 without padding.
QByteArray randomKey();

} // namespace zendra::http

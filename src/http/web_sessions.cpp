// Browser sessions; see web_sessions.h.
#include "http/web_sessions.h"

#include <QRandomGenerator>

#include <array>

namespace zendra::http {

// Eight 32-bit words from the system generator make 32 bytes (256 bits); base64 of 32 bytes
// without the trailing '=' is 43 characters, all safe in a cookie or header.
QByteArray randomKey() {
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

WebSessions::WebSessions(std::chrono::seconds idle, Clock clock)
    : idle_(idle), clock_(std::move(clock)) {}

// Both limits use >=: with idle 1800 s, a session last used exactly 1800 s ago has already ended.
// kMaxLifetime of 12 h is 43200 s, counted from creation however often the session is used.
bool WebSessions::expired(const WebSession& session, const QDateTime& now) const {
    return session.lastUsed.secsTo(now) >= idle_.count() ||
           session.created.secsTo(now) >=
               std::chrono::duration_cast<std::chrono::seconds>(kMaxLifetime).count();
}

void WebSessions::dropExpired(const QDateTime& now) {
    for (auto it = sessions_.begin(); it != sessions_.end();)
        it = expired(*it, now) ? sessions_.erase(it) : std::next(it);
}

WebSession WebSessions::create(int userId) {
    const QDateTime at = now();
    // Expired sessions are swept only when the table is full, so the linear pass is paid only at
    // capacity.
    if (sessions_.size() >= kMaxSessions)
        dropExpired(at);
    // Still full: the session unused longest makes room.
    if (sessions_.size() >= kMaxSessions) {
        // A linear scan for the smallest lastUsed; among equal times the first one the hash yields
        // is dropped.
        auto oldest = sessions_.begin();
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
            if (it->lastUsed < oldest->lastUsed)
                oldest = it;
        sessions_.erase(oldest);
    }
    WebSession session{randomKey(), randomKey(), userId, at, at};
    sessions_.insert(session.id, session);
    return session;
}

std::optional<WebSession> WebSessions::find(const QByteArray& id) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end())
        return std::nullopt;
    const QDateTime at = now();
    if (expired(*found, at)) {
        sessions_.erase(found);
        return std::nullopt;
    }
    // Finding a session renews its idle time. The caller gets a copy, so changing the returned
    // value does not touch the stored session.
    found->lastUsed = at;
    return *found;
}

void WebSessions::remove(const QByteArray& id) {
    // An unknown id is ignored.
    sessions_.remove(id);
}

} // namespace zendra::http

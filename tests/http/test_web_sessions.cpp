// Browser sessions and the failed log-in limits against a clock the test moves:
// idle and total lifetime, the CSRF token's independence from the id, and the
// per-user and per-address windows with their Retry-After.
#include "http/login_throttle.h"
#include "http/web_sessions.h"

#include <gtest/gtest.h>

namespace zendra::http {
namespace {

struct FakeClock {
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    std::function<QDateTime()> function() {
        return [this] { return now; };
    }
};

TEST(WebSessions, EndAfterIdleTimeOrTotalLifetime) {
    struct Case {
        const char* what;
        std::vector<int> usesAfterSeconds; // each use after the one before
        bool alive;
    };
    const Case cases[] = {
        {"used within the idle time", {50, 50, 50}, true},
        {"idle for exactly the idle time", {60}, false},
        {"idle a little less", {59}, true},
        // Kept in use, it still ends after twelve hours.
        {"kept in use past the lifetime", std::vector<int>(13 * 60, 59), false},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        WebSessions sessions(std::chrono::seconds(60), clock.function());
        const WebSession session = sessions.create(7);
        bool alive = true;
        for (const int seconds : c.usesAfterSeconds) {
            clock.now = clock.now.addSecs(seconds);
            alive = sessions.find(session.id).has_value();
            if (!alive)
                break;
        }
        EXPECT_EQ(alive, c.alive) << c.what;
    }
}

TEST(WebSessions, IdsAndTokensAreRandomAndSeparate) {
    WebSessions sessions(std::chrono::seconds(60));
    const WebSession a = sessions.create(1);
    const WebSession b = sessions.create(1);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.csrf, b.csrf);
    EXPECT_NE(a.id, a.csrf);
    EXPECT_GE(a.id.size(), 43); // 256 bits in base64
    EXPECT_FALSE(sessions.find(a.csrf).has_value());
    sessions.remove(a.id);
    EXPECT_FALSE(sessions.find(a.id).has_value());
    EXPECT_EQ(sessions.find(b.id)->userId, 1);
}

TEST(LoginThrottle, LimitsPerUserAndPerAddress) {
    FakeClock clock;
    LoginThrottle throttle({3, 5, 100}, clock.function());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(throttle.retryAfter(QStringLiteral("anna"), QStringLiteral("127.0.0.11")));
        throttle.failed(QStringLiteral("anna"), QStringLiteral("127.0.0.11"));
        clock.now = clock.now.addSecs(10);
    }
    // Three failures at 0, 10 and 20 s; now is 30 s: the first leaves at 100 s.
    EXPECT_EQ(throttle.retryAfter(QStringLiteral("anna"), QStringLiteral("127.0.0.19")), 70);
    EXPECT_FALSE(throttle.retryAfter(QStringLiteral("boris"), QStringLiteral("127.0.0.11")));
    clock.now = clock.now.addSecs(70);
    EXPECT_FALSE(throttle.retryAfter(QStringLiteral("anna"), QStringLiteral("127.0.0.19")));

    // One address guessing many names.
    for (int i = 0; i < 5; ++i)
        throttle.failed(QStringLiteral("guess%1").arg(i), QStringLiteral("127.0.0.12"));
    EXPECT_TRUE(throttle.retryAfter(QStringLiteral("carla"), QStringLiteral("127.0.0.12")));
    EXPECT_FALSE(throttle.retryAfter(QStringLiteral("carla"), QStringLiteral("127.0.0.13")));

    // A success clears the user's count, not the address's.
    throttle.failed(QStringLiteral("dora"), QStringLiteral("127.0.0.14"));
    throttle.failed(QStringLiteral("dora"), QStringLiteral("127.0.0.14"));
    throttle.succeeded(QStringLiteral("dora"));
    throttle.failed(QStringLiteral("dora"), QStringLiteral("127.0.0.15"));
    throttle.failed(QStringLiteral("dora"), QStringLiteral("127.0.0.15"));
    EXPECT_FALSE(throttle.retryAfter(QStringLiteral("dora"), QStringLiteral("127.0.0.16")));
}

} // namespace
} // namespace zendra::http

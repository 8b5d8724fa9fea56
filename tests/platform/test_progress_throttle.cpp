// Progress coalescing: the first values go out at once, later ones at most once
// per interval, and a flush always ends on the last record key and position.
#include "platform/progress_throttle.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zendra::platform;
using namespace std::chrono_literals;

namespace {

struct Collecting : NotificationSink {
    std::vector<Notification> posted;
    void post(const Notification& n) override { posted.push_back(n); }
};

// One line per post: "r<key>", "p<position>" or "m<maximum>".
std::vector<std::string> lines(const Collecting& sink) {
    std::vector<std::string> out;
    for (const Notification& n : sink.posted) {
        if (n.message == UM_CURRENT_RECORD)
            out.push_back("r" + std::to_string(n.wParam));
        else if (statusCodeOf(n) == kProgressSetMaximum)
            out.push_back("m" + std::to_string(n.lParam));
        else
            out.push_back("p" + std::to_string(n.lParam));
    }
    return out;
}

struct ThrottleFixture : ::testing::Test {
    Collecting sink;
    ProgressThrottle::Clock::time_point clock{};
    ProgressThrottle throttle{sink, 25, 50ms, [this] { return clock; }};

    void record(std::uint32_t key, std::uint32_t position) {
        throttle.currentRecord(key);
        throttle.position(position);
    }
};

TEST_F(ThrottleFixture, HoldsBackUpdatesWithinTheIntervalAndFlushesTheLast) {
    throttle.setMaximum(5);
    record(101, 1); // first: the record goes out at once, its position is held back
    clock += 10ms;
    record(102, 2);
    clock += 45ms; // 55 ms after the first post
    record(103, 3);
    clock += 1ms;
    record(104, 4);
    record(105, 5);
    throttle.flush();
    EXPECT_EQ(lines(sink), (std::vector<std::string>{"m5", "r101", "r103", "p2", "r105", "p5"}));
    for (const Notification& n : sink.posted) {
        if (n.message == UM_PROGRESS) {
            EXPECT_EQ(jobCodeOf(n), 25);
        }
    }
}

TEST_F(ThrottleFixture, FlushWithNothingHeldPostsNothingAndMaximumFlushesFirst) {
    throttle.flush();
    EXPECT_TRUE(sink.posted.empty());
    record(7, 1);
    clock += 1ms;
    record(8, 2);
    // A new list's maximum must not overtake the previous list's last position.
    throttle.setMaximum(3);
    throttle.flush();
    EXPECT_EQ(lines(sink), (std::vector<std::string>{"r7", "r8", "p2", "m3"}));
}

} // namespace

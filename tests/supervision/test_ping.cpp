// Echo test: the TPINGProcess thread's result and UM_MONITOR post, and the ICMP
// check itself against the loopback address only.
#include "platform/icmp_echo.h"
#include "supervision/ping_process.h"

#include "../scalelink/scale_test_support.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace zendra;
using namespace std::chrono_literals;

namespace {

// An echo check whose every call throws, used to show that deviceAnswers turns an exception into a
// false result and still posts exactly one monitor notification instead of letting the exception
// escape.
class ThrowingEchoTest : public supervision::EchoTest {
public:
    bool answers(const QString&) override { throw std::runtime_error("no socket layer"); }
};

} // namespace

TEST(TPINGProcess, PostsResultWithTag) {
    struct Case {
        bool answers;
        std::uint32_t tag;
        int result;
        std::uint32_t posted;
    };
    // Each case pairs the scripted answer with the tag expected back in wParam, the result waitFor
    // must give and the lParam expected in the post: answering with tag 4 gives 1 and 15, no
    // answer with tag 0 gives 0 and 16.
    for (const Case c : {Case{true, 4, 1, 15}, Case{false, 0, 0, 16}}) {
        test::ScriptedEchoTest echo;
        echo.answerAll = c.answers;
        test::RecordingSink sink;
        supervision::TPINGProcess process(echo, QStringLiteral("127.0.0.1"), c.tag, sink);
        EXPECT_EQ(process.waitFor(), c.result);
        const auto posted = sink.all();
        // Exactly one notification per process run, so a missing or repeated post fails here
        // before the fields are read.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].message, platform::UM_MONITOR);
        EXPECT_EQ(posted[0].wParam, c.tag);
        EXPECT_EQ(posted[0].lParam, c.posted);
    }
}

TEST(TPINGProcess, FailingCheckCountsAsNoAnswer) {
    ThrowingEchoTest echo;
    test::RecordingSink sink;
    EXPECT_FALSE(supervision::deviceAnswers(echo, QStringLiteral("127.0.0.1"), sink));
    ASSERT_EQ(sink.all().size(), 1u);
    EXPECT_EQ(sink.all()[0].lParam, supervision::kMonitorNotAnswered);
}

TEST(IcmpEchoTest, LoopbackAnswersAndTextMustMatchExactly) {
    // Skips rather than fails on hosts that permit neither kind of ICMP socket, since the check
    // cannot run there at all.
    if (!platform::availableIcmpSocket())
        GTEST_SKIP() << "neither an ICMP datagram socket (net.ipv4.ping_group_range) nor a raw "
                        "socket is allowed here";
    supervision::IcmpEchoTest echo(2000ms);
    EXPECT_TRUE(echo.answers(QStringLiteral("127.0.0.1")));
    // The same address typed with leading zeros or a blank never answers.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(echo.answers(QStringLiteral("127.000.000.001")));
    EXPECT_FALSE(echo.answers(QStringLiteral(" 127.0.0.1")));
    EXPECT_LT(timer.elapsed(), 1000) << "a malformed address sends nothing and waits for nothing";
}

TEST(IcmpEchoTest, ReplyComesFromTheAddressAsked) {
    if (!platform::availableIcmpSocket())
        GTEST_SKIP() << "no ICMP socket allowed here";
    const platform::IcmpEchoResult result =
        platform::sendIcmpEcho(QStringLiteral("127.0.0.1"), 2000ms);
    EXPECT_TRUE(result.socketOpened);
    // ASSERT stops the test here, so the dereference on the next line never runs on an empty
    // optional.
    ASSERT_TRUE(result.from.has_value());
    EXPECT_EQ(*result.from, QStringLiteral("127.0.0.1"));
}

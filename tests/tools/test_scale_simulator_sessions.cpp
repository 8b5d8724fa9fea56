// The simulated scale's count of overlapping sessions, which the tests of jobs
// racing for one scale rely on: clients one after another are no overlap, a
// client that connects while another is served is one. Address 127.0.6.31.
#include "devsim/scale_simulator.h"
#include "platform/tcp_client.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using zendra::devsim::ScaleSimulator;
using zendra::platform::TcpClient;

namespace {

const zendra::platform::TcpTimeouts kTimeouts{1000ms, 1000ms, 1000ms};

// Connects and has one record acknowledged, so the simulator is serving it.
void connectAndWrite(TcpClient& client) {
    ASSERT_EQ(client.connect("127.0.6.31", 2031, kTimeouts), TcpClient::ConnectResult::Connected);
    ASSERT_TRUE(client.sendAll("\xF1\x20\x00\x00\x00\x01\x00\x07\x00", 9));
    char answer = 0;
    ASSERT_EQ(client.receiveSome(&answer, 1), 1);
    EXPECT_EQ(answer, '\x06');
}

bool waitForOverlaps(const ScaleSimulator& scale, int count) {
    for (int i = 0; i < 500 && scale.overlappingSessions() < count; ++i)
        std::this_thread::sleep_for(10ms);
    return scale.overlappingSessions() >= count;
}

} // namespace

TEST(ScaleSimulatorSessions, OnlyClientsAtTheSameTimeOverlap) {
    ScaleSimulator scale(QStringLiteral("127.0.6.31"), 31);
    scale.setAckDelay(1ms);
    ASSERT_TRUE(scale.start());
    for (int i = 0; i < 5; ++i) {
        TcpClient client;
        connectAndWrite(client);
    }
    ASSERT_TRUE(scale.waitForRequests(5, 5000ms));
    EXPECT_EQ(scale.overlappingSessions(), 0);

    TcpClient first;
    connectAndWrite(first);
    TcpClient second; // waits in the listener's queue while the first is served
    ASSERT_EQ(second.connect("127.0.6.31", 2031, kTimeouts), TcpClient::ConnectResult::Connected);
    EXPECT_TRUE(waitForOverlaps(scale, 1));
    first.close();
    ASSERT_TRUE(second.sendAll("\xF1\x20\x00\x00\x00\x02\x00\x07\x00", 9));
    char answer = 0;
    ASSERT_EQ(second.receiveSome(&answer, 1), 1);
    EXPECT_EQ(scale.overlappingSessions(), 1);
    EXPECT_EQ(scale.received(0x20).size(), 7u);

    scale.clearLog();
    EXPECT_EQ(scale.overlappingSessions(), 0);
}

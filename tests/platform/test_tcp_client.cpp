// Blocking TCP client: connect results, round trips, time-outs and peer close,
// against a listener of the test on the loopback network.
#include "platform/tcp_client.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using zendra::platform::TcpClient;
using zendra::platform::TcpTimeouts;
using zendra::platform::UniqueFd;
using namespace std::chrono_literals;

namespace {

constexpr const char* kIp = "127.0.0.61";

// A listening socket on kIp at a free port chosen by the kernel.
struct Listener {
    // The socket is made when the member is initialised, before the constructor binds it.
    UniqueFd fd{::socket(AF_INET, SOCK_STREAM, 0)};
    std::uint16_t port = 0;
    // The zeroed address leaves port 0, so bind lets the kernel pick a free port; getsockname
    // reads that port back and ntohs turns it from network to host order.
    Listener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, kIp, &address.sin_addr);
        EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // A backlog of one is enough, since each test connects at most once.
        EXPECT_EQ(::listen(fd.get(), 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    // The kernel completes the handshake into the backlog, so accept called after a finished
    // connect returns at once.
    UniqueFd accept() { return UniqueFd(::accept(fd.get(), nullptr, nullptr)); }
};

// The time-out test below expects a failed receive to take between 250 and 3000 ms.
TcpTimeouts shortTimeouts() {
    return {1000ms, 300ms, 300ms};
}

} // namespace

TEST(TcpClient, RoundTripWithPeer) {
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.connect(kIp, listener.port, shortTimeouts()),
              TcpClient::ConnectResult::Connected);
    UniqueFd peer = listener.accept();
    // The bytes 0xF2 0x25 must reach the peer unchanged, high bit included.
    ASSERT_TRUE(client.sendAll("\xF2\x25", 2));
    char received[2] = {};
    // MSG_WAITALL blocks until both bytes have arrived.
    ASSERT_EQ(::recv(peer.get(), received, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::uint8_t(received[0]), 0xF2);
    EXPECT_EQ(std::uint8_t(received[1]), 0x25);
    ASSERT_EQ(::send(peer.get(), "\x06", 1, 0), 1);
    char answer = 0;
    // receiveSome returns the number of bytes it read.
    EXPECT_EQ(client.receiveSome(&answer, 1), 1);
    EXPECT_EQ(answer, '\x06');
    EXPECT_TRUE(client.close());
    EXPECT_FALSE(client.isOpen());
}

TEST(TcpClient, ReceiveTimesOutAndPeerCloseReadsZero) {
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.connect(kIp, listener.port, shortTimeouts()),
              TcpClient::ConnectResult::Connected);
    UniqueFd peer = listener.accept();
    char byte = 0;
    QElapsedTimer timer;
    timer.start();
    // With no data, receiveSome gives -1 once the receive time-out ends.
    EXPECT_EQ(client.receiveSome(&byte, 1), -1);
    EXPECT_GE(timer.elapsed(), 250);
    EXPECT_LT(timer.elapsed(), 3000);
    // Closing the peer's socket makes the next receive return 0.
    peer.reset();
    EXPECT_EQ(client.receiveSome(&byte, 1), 0);
}

TEST(TcpClient, ReceiveWithinTellsTimeOutFromDataAndClose) {
    Listener listener;
    TcpClient client;
    ASSERT_EQ(client.connect(kIp, listener.port, shortTimeouts()),
              TcpClient::ConnectResult::Connected);
    UniqueFd peer = listener.accept();
    char bytes[4] = {};
    // With no data within 20 ms the result is kTimedOut, which stays distinct from the 0 for a
    // closed peer.
    EXPECT_EQ(client.receiveWithin(bytes, sizeof bytes, 20ms), TcpClient::kTimedOut);
    ASSERT_EQ(::send(peer.get(), "\x15\x06", 2, 0), 2);
    // The call returns the 2 bytes that arrived, though the buffer holds 4.
    EXPECT_EQ(client.receiveWithin(bytes, sizeof bytes, 1000ms), 2);
    EXPECT_EQ(bytes[1], '\x06');
    peer.reset();
    EXPECT_EQ(client.receiveWithin(bytes, sizeof bytes, 1000ms), 0);
}

TEST(TcpClient, ConnectFailures) {
    TcpClient client;
    // Nobody listens on this port of this address.
    EXPECT_EQ(client.connect("127.0.0.62", 2062, shortTimeouts()),
              TcpClient::ConnectResult::ConnectError);
    // A failed connect leaves the client closed.
    EXPECT_FALSE(client.isOpen());
    // Not strict dotted IPv4: refused before any socket exists.
    for (const char* bad : {"", "localhost", "127.000.000.001", " 127.0.0.1", "127.0.0", "::1"})
        EXPECT_EQ(client.connect(bad, 2000, shortTimeouts()), TcpClient::ConnectResult::SocketError)
            << bad;
}

TEST(TcpClient, SendOnClosedClientFails) {
    TcpClient client;
    // Without a connection the send fails and the receive gives -1, yet close still reports
    // success.
    EXPECT_FALSE(client.sendAll("x", 1));
    char byte = 0;
    EXPECT_EQ(client.receiveSome(&byte, 1), -1);
    EXPECT_TRUE(client.close());
}

// A small blocking TCP client for the device channels: dotted IPv4 addresses only,
// a connect time-out and per-call send and receive time-outs. One object owns one
// connection; it is used by one thread at a time.
#pragma once

#include "platform/unique_fd.h"

#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zendra::platform {

struct TcpTimeouts {
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds send{15000};
    std::chrono::milliseconds receive{15000};
};

class TcpClient {
public:
    enum class ConnectResult {
        Connected,
        SocketError,  // bad address, or the socket could not be created or configured
        ConnectError, // refused, unreachable or timed out
    };

    TcpClient() = default;
    ~TcpClient() { close(); }
    TcpClient(TcpClient&&) = default;
    TcpClient& operator=(TcpClient&&) = default;

    // Connects to ip:port; an open connection is closed first.
    ConnectResult connect(const QString& ip, std::uint16_t port, const TcpTimeouts& timeouts = {});
    bool isOpen() const { return fd_.valid(); }

    // Sends all bytes; false on error or send time-out.
    bool sendAll(const void* data, std::size_t size);
    // One receive of at most `capacity` bytes: the count received, 0 when the peer
    // closed the connection, -1 on error or receive time-out.
    std::ptrdiff_t receiveSome(void* buffer, std::size_t capacity);

    static constexpr std::ptrdiff_t kTimedOut = -2;
    // One receive that waits at most `timeout` (0 is taken as 1 ms): the count
    // received, 0 when the peer closed the connection, kTimedOut when nothing came,
    // -1 on error. The time-out is set on the socket only when it changes, so a
    // loop with one usual time-out costs one call per receive.
    std::ptrdiff_t receiveWithin(void* buffer, std::size_t capacity,
                                 std::chrono::milliseconds timeout);

    // Shuts the connection down both ways and closes it; false when close failed.
    bool close();

private:
    UniqueFd fd_;
    std::chrono::milliseconds receiveTimeout_{0}; // as set on the socket
};

// True when `ip` is a dotted IPv4 address in strict form (four decimal numbers
// 0..255, no leading zeros, no blanks).
bool isDottedIpv4(const QString& ip);

} // namespace zendra::platform

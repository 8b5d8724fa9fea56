// Blocking TCP client on POSIX sockets (see tcp_client.h).
#include "platform/tcp_client.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace zendra::platform {
namespace {

bool parseIpv4(const QString& ip, in_addr& out) {
    // inet_pton with AF_INET accepts only the four-part dotted decimal form; an empty string is
    // turned away before it is tried.
    const QByteArray text = ip.toLatin1();
    return !text.isEmpty() && ::inet_pton(AF_INET, text.constData(), &out) == 1;
}

timeval toTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    // Example: 1500 ms becomes 1 s and 500000 µs.
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

bool setBlocking(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    // Only the O_NONBLOCK bit changes; all other status flags are kept.
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return ::fcntl(fd, F_SETFL, wanted) == 0;
}

// Non-blocking connect bounded by the time-out; true when connected.
bool connectWithin(int fd, const sockaddr_in& address, std::chrono::milliseconds timeout) {
    if (!setBlocking(fd, false))
        return false;
    // A non-blocking connect usually returns at once with EINPROGRESS; an immediate success skips
    // the wait.
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc != 0) {
        if (errno != EINPROGRESS)
            return false;
        pollfd pfd{fd, POLLOUT, 0};
        do {
            // The socket turns writable once the connect has ended, whether it succeeded or
            // failed; a result of 0 from poll means the time-out ran out.
            rc = ::poll(&pfd, 1, static_cast<int>(timeout.count()));
        } while (rc < 0 && errno == EINTR);
        if (rc <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the pending connect, for example a refusal.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return false;
    }
    // Back in blocking mode, later send and recv calls wait, bounded by SO_SNDTIMEO and
    // SO_RCVTIMEO.
    return setBlocking(fd, true);
}

} // namespace

bool isDottedIpv4(const QString& ip) {
    in_addr address{};
    return parseIpv4(ip, address);
}

TcpClient::ConnectResult TcpClient::connect(const QString& ip, std::uint16_t port,
                                            const TcpTimeouts& timeouts) {
    close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // The address is checked before any socket exists, so a bad address costs no descriptor.
    if (!parseIpv4(ip, address.sin_addr))
        return ConnectResult::SocketError;

    // SOCK_CLOEXEC keeps the descriptor out of child processes.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!fd.valid())
        return ConnectResult::SocketError;
    const timeval sendTimeout = toTimeval(timeouts.send);
    const timeval receiveTimeout = toTimeval(timeouts.receive);
    // With TCP_NODELAY, small writes go out at once instead of being held back to be joined
    // (Nagle).
    const int noDelay = 1;
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout) != 0 ||
        ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout) !=
            0 ||
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0)
        return ConnectResult::SocketError;
    // On every early return the local UniqueFd closes the socket; only a connected socket is moved
    // into fd_.
    if (!connectWithin(fd.get(), address, timeouts.connect))
        return ConnectResult::ConnectError;
    fd_ = std::move(fd);
    // Recorded as set on the socket, so receiveWithin touches the option only when a different
    // time-out is asked for.
    receiveTimeout_ = timeouts.receive;
    return ConnectResult::Connected;
}

bool TcpClient::sendAll(const void* data, std::size_t size) {
    if (!fd_.valid())
        return false;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE. A
        // send time-out also shows up as an error and ends the loop with false.
        const ssize_t sent = ::send(fd_.get(), bytes, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // send may take only part of the bytes; the rest goes out in the next round.
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::ptrdiff_t TcpClient::receiveSome(void* buffer, std::size_t capacity) {
    if (!fd_.valid())
        return -1;
    for (;;) {
        const ssize_t received = ::recv(fd_.get(), buffer, capacity, 0);
        // An interrupted call is simply retried.
        if (received < 0 && errno == EINTR)
            continue;
        return received < 0 ? -1 : received;
    }
}

std::ptrdiff_t TcpClient::receiveWithin(void* buffer, std::size_t capacity,
                                        std::chrono::milliseconds timeout) {
    if (!fd_.valid())
        return -1;
    // A zero SO_RCVTIMEO would mean waiting without limit, hence the minimum of 1 ms.
    timeout = std::max(timeout, std::chrono::milliseconds(1));
    if (timeout != receiveTimeout_) {
        const timeval tv = toTimeval(timeout);
        if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return -1;
        receiveTimeout_ = timeout;
    }
    for (;;) {
        const ssize_t received = ::recv(fd_.get(), buffer, capacity, 0);
        if (received >= 0)
            return received;
        if (errno == EINTR)
            continue;
        // recv reports EAGAIN or EWOULDBLOCK when SO_RCVTIMEO runs out.
        return errno == EAGAIN || errno == EWOULDBLOCK ? kTimedOut : -1;
    }
}

bool TcpClient::close() {
    if (!fd_.valid())
        return true;
    ::shutdown(fd_.get(), SHUT_RDWR);
    // shutdown has already ended both directions, so the peer sees the end of the stream. Only the
    // result of close is returned.
    return fd_.reset();
}

} // namespace zendra::platform

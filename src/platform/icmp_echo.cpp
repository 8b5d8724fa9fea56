// ICMP echo over a datagram socket (kernel fills identifier and checksum) or a raw
// socket (we do, and we skip the IP header and other processes' replies).
#include "platform/icmp_echo.h"

#include "platform/unique_fd.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zendra::platform {
namespace {

// ICMP message types: an echo request carries type 8 in its first byte, and its reply comes back
// with type 0.
constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;

// Ones' complement sum of the data read as big-endian 16-bit words, folded and inverted; the
// checksum bytes must still be zero while it runs.
std::uint16_t checksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += std::uint32_t(data[i]) << 8 | data[i + 1];
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (size % 2)
        sum += std::uint32_t(data[size - 1]) << 8;
    // Carries above 16 bits are added back in until none remain: 0x1FFFE folds to 0xFFFE + 1 =
    // 0xFFFF, whose inverse is 0.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// The unprivileged datagram kind is tried first and the raw kind only when it fails; neither means
// no echo can be sent here.
std::optional<std::pair<UniqueFd, IcmpSocketKind>> openIcmpSocket() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (fd.valid())
        return std::make_pair(std::move(fd), IcmpSocketKind::Datagram);
    fd.reset(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (fd.valid())
        return std::make_pair(std::move(fd), IcmpSocketKind::Raw);
    return std::nullopt;
}

// Identifiers of raw-socket requests differ per request so that concurrent checks
// of this process do not take each other's replies.
std::uint16_t nextIdentifier() {
    static std::atomic<std::uint16_t> counter{0};
    // The sum is cut to 16 bits and the counter wraps, so identifiers of one process repeat after
    // 65536 requests.
    return static_cast<std::uint16_t>(::getpid() * 31 + counter.fetch_add(1));
}

} // namespace

std::optional<IcmpSocketKind> availableIcmpSocket() {
    // Opens a socket only to learn which kind succeeds.
    auto socket = openIcmpSocket();
    if (!socket)
        return std::nullopt;
    return socket->second;
}

IcmpEchoResult sendIcmpEcho(const QString& ip, std::chrono::milliseconds timeout, int payloadSize) {
    IcmpEchoResult result;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    const QByteArray ipText = ip.toLatin1();
    // Any text inet_pton rejects, an empty one included, returns with socketOpened still false and
    // nothing sent.
    if (ipText.isEmpty() || ::inet_pton(AF_INET, ipText.constData(), &target.sin_addr) != 1)
        return result;
    auto socket = openIcmpSocket();
    if (!socket)
        return result;
    result.socketOpened = true;
    const int fd = socket->first.get();
    const bool raw = socket->second == IcmpSocketKind::Raw;

    const std::uint16_t identifier = nextIdentifier();
    const std::uint16_t sequence = 1;
    // Eight header bytes plus the zero payload; a negative payloadSize gives a bare header.
    std::vector<std::uint8_t> request(8 + std::size_t(std::max(payloadSize, 0)), 0);
    request[0] = kEchoRequest;
    request[4] = identifier >> 8;
    request[5] = identifier & 0xFF;
    request[6] = sequence >> 8;
    request[7] = sequence & 0xFF;
    // Computed while bytes 2 and 3 are still zero, as the sum requires; on a datagram socket the
    // kernel fills identifier and checksum itself.
    const std::uint16_t sum = checksum(request.data(), request.size());
    request[2] = sum >> 8;
    request[3] = sum & 0xFF;
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&target),
                 sizeof target) < 0)
        return result;

    using Clock = std::chrono::steady_clock;
    // One deadline for the whole wait, so skipped replies do not extend it.
    const auto deadline = Clock::now() + timeout;
    std::uint8_t buffer[1500];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return result;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
        // An interrupted poll is retried with the time left recomputed.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return result;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t size = ::recvfrom(fd, buffer, sizeof buffer, 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A failed receive is not final; the loop polls again until the deadline.
        if (size < 0)
            continue;
        const std::uint8_t* icmp = buffer;
        std::size_t icmpSize = std::size_t(size);
        if (raw) {
            // A raw socket also hands over the IP header, whose length is the low nibble of its
            // first byte in 32-bit words: 0x45 gives 20 bytes.
            const std::size_t headerSize = std::size_t(buffer[0] & 0x0F) * 4;
            if (icmpSize < headerSize)
                continue;
            icmp += headerSize;
            icmpSize -= headerSize;
        }
        // Anything shorter than an ICMP header, or not an echo reply, is skipped.
        if (icmpSize < 8 || icmp[0] != kEchoReply)
            continue;
        const std::uint16_t replySequence = std::uint16_t(icmp[6] << 8 | icmp[7]);
        const std::uint16_t replyIdentifier = std::uint16_t(icmp[4] << 8 | icmp[5]);
        // The datagram socket's kernel-chosen identifier only reaches this socket.
        if (replySequence != sequence || (raw && replyIdentifier != identifier))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text))
            result.from = QString::fromLatin1(text);
        return result;
    }
}

} // namespace zendra::platform

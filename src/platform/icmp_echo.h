// One ICMP echo ("ping") of an IPv4 address: an unprivileged ICMP datagram socket
// when the kernel allows it, a raw socket otherwise. Blocks the calling thread.
#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace zendra::platform {

enum class IcmpSocketKind { Datagram, Raw };

struct IcmpEchoResult {
    bool socketOpened = false;   // false: neither socket kind could be opened
    std::optional<QString> from; // dotted address the reply came from; empty: no reply
};

// Sends one echo request with `payloadSize` zero data bytes to `ip` and waits up to
// `timeout` for its reply. An `ip` that is not a strict dotted address gets no
// request at all.
IcmpEchoResult sendIcmpEcho(const QString& ip, std::chrono::milliseconds timeout,
                            int payloadSize = 32);

// The socket kind sendIcmpEcho can open here, if any (tests use it to skip).
std::optional<IcmpSocketKind> availableIcmpSocket();

} // namespace zendra::platform

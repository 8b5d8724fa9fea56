// A shop network's round trip for the scale benchmarks: a TCP relay on a loopback
// address that passes everything from the client to the simulated scale at once
// and holds back every answer of the scale for a fixed time, so that each
// acknowledged record costs what it costs on a real network. One connection at a
// time; runs until killed.
//
//   bench_ack_delay_proxy LISTEN_IP PORT SCALE_IP SCALE_PORT DELAY_MS
//
// Both addresses must lie in 127.0.0.0/8.
#include "platform/unique_fd.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

namespace {

using zendra::platform::UniqueFd;

bool loopbackAddress(const char* ip, int port, sockaddr_in& address) {
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    if (inet_pton(AF_INET, ip, &address.sin_addr) != 1)
        return false;
    return (ntohl(address.sin_addr.s_addr) >> 24) == 127 && port > 0 && port < 65536;
}

void noDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t written = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Relays one client until either side closes.
void relay(int client, const sockaddr_in& scaleAddress, std::chrono::milliseconds delay) {
    UniqueFd scale(::socket(AF_INET, SOCK_STREAM, 0));
    if (!scale.valid() || ::connect(scale.get(), reinterpret_cast<const sockaddr*>(&scaleAddress),
                                    sizeof scaleAddress) != 0)
        return;
    noDelay(scale.get());
    noDelay(client);
    char buffer[16384];
    pollfd fds[2] = {{client, POLLIN, 0}, {scale.get(), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            return;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t got = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            if (side == 1)
                std::this_thread::sleep_for(delay); // the answer's way back
            if (!writeAll(fds[1 - side].fd, buffer, got))
                return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: bench_ack_delay_proxy LISTEN_IP PORT SCALE_IP SCALE_PORT DELAY_MS\n");
        return 2;
    }
    sockaddr_in listenAddress{};
    sockaddr_in scaleAddress{};
    if (!loopbackAddress(argv[1], std::atoi(argv[2]), listenAddress) ||
        !loopbackAddress(argv[3], std::atoi(argv[4]), scaleAddress)) {
        std::fprintf(stderr, "bench_ack_delay_proxy: addresses must lie in 127.0.0.0/8\n");
        return 2;
    }
    const std::chrono::milliseconds delay(std::atoi(argv[5]));
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    if (!listener.valid() ||
        setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&listenAddress),
               sizeof listenAddress) != 0 ||
        ::listen(listener.get(), 4) != 0) {
        std::perror("bench_ack_delay_proxy");
        return 1;
    }
    std::printf("listening on %s:%s\n", argv[1], argv[2]);
    std::fflush(stdout);
    for (;;) {
        UniqueFd client(::accept(listener.get(), nullptr, nullptr));
        if (client.valid())
            relay(client.get(), scaleAddress, delay);
    }
}

// A scale for the engine tests that takes the connection and never answers
// until released, so that the engine stays busy for as long as a test needs.
// Its sockets stay out of the processes the test starts (the engine must not
// keep the port).
#pragma once

#include "platform/unique_fd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>

namespace zendra::test {

class SilentScale {
public:
    SilentScale(const char* ip, int port)
        : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const int on = 1;
        ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(std::uint16_t(port));
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        listening_ =
            ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(listener_.get(), 4) == 0;
    }
    bool listening() const { return listening_; }
    // Waits until the job has connected.
    bool waitForJob() {
        pollfd ready{listener_.get(), POLLIN, 0};
        if (::poll(&ready, 1, 60000) != 1)
            return false;
        connection_.reset(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        return connection_.valid();
    }
    // Hangs up, so that the job fails at once and ends.
    void release() {
        connection_.reset();
        listener_.reset();
    }

private:
    platform::UniqueFd listener_;
    platform::UniqueFd connection_;
    bool listening_ = false;
};

} // namespace zendra::test

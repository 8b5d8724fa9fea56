// The simulators' listening side; see loopback_server.h.
#include "loopback_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zendra::devsim {

// Checks that the text is a dotted IPv4 address whose first octet is 127. It then listens with a
// backlog of 4 and creates the wake pipe. The thread starts only after every step succeeds; a
// socket opened by a step that later fails is closed when its UniqueFd goes out of scope.
bool LoopbackServer::start(const QString& ip, std::uint16_t port, Handler handler, QString* error) {
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    auto systemError = [] { return QString::fromLocal8Bit(strerror(errno)); };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const QByteArray ipText = ip.toLatin1();
    if (::inet_pton(AF_INET, ipText.constData(), &address.sin_addr) != 1)
        return fail(QStringLiteral("not a dotted IPv4 address: %1").arg(ip));
    // Simulated devices live on the loopback network only.
    if ((ntohl(address.sin_addr.s_addr) >> 24) != 127)
        return fail(QStringLiteral("not a loopback address: %1").arg(ip));

    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener.valid())
        return fail(QStringLiteral("socket: %1").arg(systemError()));
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 4) != 0)
        return fail(
            QStringLiteral("cannot listen on %1:%2: %3").arg(ip).arg(port).arg(systemError()));
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail(QStringLiteral("pipe: %1").arg(systemError()));
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);
    listenFd_ = std::move(listener);
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
    return true;
}

// The byte written to the pipe is never read, so the pipe stays readable. Both serve() and a
// handler polling wakeFd() therefore return. A second call finds the thread not joinable, and the
// resets do no harm.
void LoopbackServer::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.get(), &byte, 1);
        thread_.join();
    }
    listenFd_.reset();
    wakeRead_.reset();
    wakeWrite_.reset();
}

// The handler runs on this thread, so a second client waits in the listen backlog until the
// current handler returns. After the handler returns, the connection is shut down and then closed
// when the UniqueFd leaves scope. A failed accept is skipped.
void LoopbackServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        platform::UniqueFd connection(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid())
            continue;
        const int noDelay = 1;
        ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        handler_(connection.get());
        ::shutdown(connection.get(), SHUT_RDWR);
    }
}

} // namespace zendra::devsim

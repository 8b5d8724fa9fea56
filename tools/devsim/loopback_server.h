// The listening side that every simulated TCP device shares: a loopback address
// only, one connection served at a time on a thread of its own, and a stop that
// wakes whatever that thread waits in.
#pragma once

#include "platform/unique_fd.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <thread>

namespace zendra::devsim {

class LoopbackServer {
public:
    // Serves one accepted connection (TCP_NODELAY set); returns when done with it.
    using Handler = std::function<void(int connection)>;

    LoopbackServer() = default;
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on ip:port (a 127.x.y.z address) and serves connections one after
    // another with `handler`; false with `error` set when it cannot.
    bool start(const QString& ip, std::uint16_t port, Handler handler, QString* error);
    // Wakes the serving thread and waits for it. Safe to call more than once.
    void stop();

    // For handlers: readable once stop() has been called.
    int wakeFd() const { return wakeRead_.get(); }
    // For handlers that watch for a second client while serving one.
    int listenFd() const { return listenFd_.get(); }

private:
    void serve();

    Handler handler_;
    platform::UniqueFd listenFd_;
    platform::UniqueFd wakeRead_;
    platform::UniqueFd wakeWrite_;
    std::thread thread_;
};

} // namespace zendra::devsim

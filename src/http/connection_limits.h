// Limits on the API's client connections, enforced on the socket before the
// request reaches a route: a body larger than the limit gets 413 (from the
// announced length at once, or when the bytes pass it), a request that does not
// arrive completely within the request time-out gets 408 (slow clients), an idle
// kept-alive connection is closed, and at most `maxConnections` are served at
// once (further clients wait in the listen queue).
//
// Threads: the server's thread.
#pragma once

#include <QObject>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace zendra::http {

struct ConnectionLimits {
    qint64 maxBody = 16 * 1024 * 1024;
    qint64 maxHead = 64 * 1024;
    int requestTimeoutMs = 15000;
    int idleTimeoutMs = 60000;
    int maxConnections = 64;
};

// Watches one client socket; a child of it.
class ConnectionGuard final : public QObject {
    Q_OBJECT
public:
    ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits);
    // The server has started answering a complete request.
    void requestTaken();
    // The answer is written: the connection is idle again.
    void requestAnswered();
    static ConnectionGuard* of(QTcpSocket* socket);

private:
    void dataArrived();
    void timedOut();
    // Answers with the status, stops reading requests and closes the connection
    // once the client has had the answer.
    void refuse(int status, const QByteArray& reason, const QString& message);

    QTcpSocket* socket_;
    ConnectionLimits limits_;
    QTimer timer_;
    qint64 received_ = 0; // bytes of the request in progress
    bool inRequest_ = false;
    bool answering_ = false;
    bool refused_ = false;
};

// Counts the open client connections of a listener and pauses accepting at the cap.
class ConnectionCounter final : public QObject {
    Q_OBJECT
public:
    ConnectionCounter(QTcpServer& server, const ConnectionLimits& limits)
        : server_(server), limits_(limits) {}
    void attach(QTcpSocket* socket);

private:
    QTcpServer& server_;
    ConnectionLimits limits_;
    int open_ = 0;
};

// A listener whose every handed-out socket gets a guard and is counted.
template <typename Base> class GuardedServer final : public Base {
public:
    explicit GuardedServer(const ConnectionLimits& limits) : counter_(*this, limits) {}
    QTcpSocket* nextPendingConnection() override {
        QTcpSocket* socket = Base::nextPendingConnection();
        if (socket)
            counter_.attach(socket);
        return socket;
    }

private:
    ConnectionCounter counter_;
};

using GuardedTcpServer = GuardedServer<QTcpServer>;
using GuardedSslServer = GuardedServer<QSslServer>;

} // namespace zendra::http

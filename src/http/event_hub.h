// Server-Sent Events of GET /api/v1/events: the kept-open responses, each an
// HTTP/1.1 answer of type text/event-stream whose body runs until either side
// closes. Every event goes to every stream; a comment line every heartbeat keeps
// proxies from closing idle streams and finds dead clients; at most kMaxStreams
// are open; streams of a session end with it; a client that does not read
// (more than kMaxBacklog bytes waiting) is cut off.
//
// Threads: the server's thread.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <vector>

namespace zendra::http {

class EventHub final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxStreams = 32;
    static constexpr qint64 kMaxBacklog = 1024 * 1024;

    explicit EventHub(int heartbeatMs = 15000);

    // Writes the answer's head and the first event to the socket and keeps it;
    // false (nothing written) when kMaxStreams are open already.
    bool open(QTcpSocket* socket, const QByteArray& sessionId, const QJsonObject& hello);
    void publish(const QByteArray& name, const QJsonObject& data);
    // Ends the streams opened by this session (log-out).
    void closeSession(const QByteArray& sessionId);
    int streams() const;

private:
    struct Stream {
        QPointer<QTcpSocket> socket;
        QByteArray sessionId;
    };
    void send(const QByteArray& bytes);
    void dropClosed();

    std::vector<Stream> streams_;
    QTimer heartbeat_;
    quint64 nextId_ = 1;
};

} // namespace zendra::http

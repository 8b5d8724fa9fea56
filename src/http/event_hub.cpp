// Server-Sent Events; see event_hub.h.
#include "http/event_hub.h"

#include <QJsonDocument>

namespace zendra::http {

EventHub::EventHub(int heartbeatMs) {
    heartbeat_.setInterval(heartbeatMs);
    // A line starting with a colon is an SSE comment that clients ignore; going through send also
    // aborts stalled clients and drops closed streams.
    connect(&heartbeat_, &QTimer::timeout, this, [this] { send(": heartbeat\n\n"); });
}

// Counts only connected sockets, so deleted (null QPointer) or closing ones are left out even
// before dropClosed has removed them.
int EventHub::streams() const {
    int open = 0;
    for (const Stream& stream : streams_)
        open += stream.socket && stream.socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

// The heartbeat stops once no stream remains; open starts it again for the next stream.
void EventHub::dropClosed() {
    std::erase_if(streams_, [](const Stream& stream) {
        return !stream.socket || stream.socket->state() != QAbstractSocket::ConnectedState;
    });
    if (streams_.empty())
        heartbeat_.stop();
}

// Closed streams are dropped first so they do not count toward kMaxStreams; on refusal the
// socket's handlers are left untouched.
bool EventHub::open(QTcpSocket* socket, const QByteArray& sessionId, const QJsonObject& hello) {
    dropClosed();
    if (streams_.size() >= std::size_t(kMaxStreams))
        return false;
    // Whatever the client sends from now on is not a request of ours.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    // Anything the client sends is read and thrown away so it cannot pile up in the socket's
    // buffer.
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    // Queued, so the stream list is trimmed from the event loop and not inside the socket's own
    // signal emission.
    connect(socket, &QTcpSocket::disconnected, this, &EventHub::dropClosed, Qt::QueuedConnection);
    socket->write("HTTP/1.1 200 OK\r\n"
                  "Content-Type: text/event-stream; charset=utf-8\r\n"
                  "Cache-Control: no-store\r\n"
                  "X-Content-Type-Options: nosniff\r\n"
                  "Connection: close\r\n\r\n"
                  // The browser reconnects after this many milliseconds.
                  "retry: 3000\n\n");
    streams_.push_back({socket, sessionId});
    if (!heartbeat_.isActive())
        heartbeat_.start();
    // The hello event carries no id; only published events are numbered.
    socket->write("event: hello\ndata: " + QJsonDocument(hello).toJson(QJsonDocument::Compact) +
                  "\n\n");
    return true;
}

// Ids start at 1 and are shared by all streams: the third publish goes out as "id: 3" to every
// stream.
void EventHub::publish(const QByteArray& name, const QJsonObject& data) {
    send("id: " + QByteArray::number(nextId_++) + "\nevent: " + name +
         "\ndata: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n");
}

void EventHub::send(const QByteArray& bytes) {
    for (Stream& stream : streams_) {
        QTcpSocket* socket = stream.socket;
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        // A client with more than kMaxBacklog (1 MiB) still unsent gets nothing more and is
        // aborted; dropClosed below removes it.
        if (socket->bytesToWrite() > kMaxBacklog) {
            socket->abort();
            continue;
        }
        socket->write(bytes);
    }
    dropClosed();
}

void EventHub::closeSession(const QByteArray& sessionId) {
    for (Stream& stream : streams_)
        if (stream.socket && !sessionId.isEmpty() && stream.sessionId == sessionId)
            stream.socket->disconnectFromHost();
    // After disconnectFromHost the socket is no longer in ConnectedState, so dropClosed removes
    // those streams at once.
    dropClosed();
}

} // namespace zendra::http

// Socket-level limits of the API; see connection_limits.h.
#include "http/connection_limits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zendra::http {
namespace {

// The announced body length of the request whose head is complete in `bytes`;
// -1 when the head is not complete yet or announces none.
qint64 announcedLength(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return -1;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
            bool ok = false;
            const qint64 length = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok ? length : -1;
        }
    }
    return -1;
}

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const ConnectionLimits& limits)
    : QObject(socket), socket_(socket), limits_(limits) {
    setObjectName(QStringLiteral("zendra-connection-guard"));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ConnectionGuard::timedOut);
    // Connected before the HTTP server's own slot, so this one sees each chunk first.
    connect(socket_, &QTcpSocket::readyRead, this, &ConnectionGuard::dataArrived);
    timer_.start(limits_.requestTimeoutMs);
    if (socket_->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &ConnectionGuard::dataArrived);
}

ConnectionGuard* ConnectionGuard::of(QTcpSocket* socket) {
    return socket ? socket->findChild<ConnectionGuard*>(QStringLiteral("zendra-connection-guard"),
                                                        Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionGuard::requestTaken() {
    answering_ = true;
    timer_.stop();
}

void ConnectionGuard::requestAnswered() {
    answering_ = false;
    inRequest_ = false;
    received_ = 0;
    if (!refused_)
        timer_.start(limits_.idleTimeoutMs);
}

void ConnectionGuard::dataArrived() {
    if (refused_) {
        socket_->readAll(); // drained until the client has read the answer
        return;
    }
    const qint64 available = socket_->bytesAvailable();
    if (available <= 0)
        return;
    if (!inRequest_) {
        inRequest_ = true;
        received_ = 0;
        // The whole request must arrive within this time, however slowly it trickles.
        timer_.start(limits_.requestTimeoutMs);
        const qint64 length = announcedLength(socket_->peek(limits_.maxHead));
        if (length > limits_.maxBody) {
            refuse(413, "Payload Too Large",
                   QStringLiteral("the request body is larger than %1 bytes").arg(limits_.maxBody));
            return;
        }
    }
    received_ += available;
    if (received_ > limits_.maxBody + limits_.maxHead)
        refuse(413, "Payload Too Large",
               QStringLiteral("the request body is larger than %1 bytes").arg(limits_.maxBody));
}

void ConnectionGuard::timedOut() {
    if (answering_)
        return;
    if (inRequest_ && !refused_) {
        refuse(408, "Request Timeout", QStringLiteral("the request did not arrive in time"));
        return;
    }
    socket_->abort();
}

void ConnectionGuard::refuse(int status, const QByteArray& reason, const QString& message) {
    refused_ = true;
    // Nothing more of this connection reaches the HTTP server.
    disconnect(socket_, &QTcpSocket::readyRead, nullptr, nullptr);
    connect(socket_, &QTcpSocket::readyRead, this, &ConnectionGuard::dataArrived);
    socket_->readAll();
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("error"), message},
                                                      {QStringLiteral("details"), QJsonArray()}})
                                .toJson(QJsonDocument::Compact);
    socket_->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                   "\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // The client closes once it has the answer; one that keeps sending is cut off.
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    timer_.start(2000);
}

void ConnectionCounter::attach(QTcpSocket* socket) {
    new ConnectionGuard(socket, limits_); // owned by the socket
    ++open_;
    if (open_ >= limits_.maxConnections)
        server_.pauseAccepting();
    connect(socket, &QObject::destroyed, this, [this] {
        --open_;
        if (open_ < limits_.maxConnections)
            server_.resumeAccepting();
    });
}

} // namespace zendra::http

// HI-700 link (see hi700_link.h).
#include "channels/hi700/hi700_link.h"

#include "channels/hi700/hi700_documents.h"
#include "supervision/ping_process.h"

namespace zendra::channels::hi700 {

bool isAcceptingReply(const QByteArray& reply) {
    return reply.contains("\"Ok\"");
}

Hi700Link::Hi700Link(platform::NotificationSink& sink, supervision::EchoTest& echo,
                     platform::TcpTimeouts timeouts, std::uint16_t port)
    : sink_(sink), echo_(echo), timeouts_(timeouts), port_(port) {}

void Hi700Link::postStatus(std::uint16_t status) {
    sink_.post(
        platform::statusNotification(status, std::uint16_t(jobCode_), std::uint32_t(device_)));
}

void Hi700Link::postText(const QString& text) {
    sink_.post(platform::textNotification(std::uint16_t(jobCode_), text));
}

bool Hi700Link::open() {
    close();
    if (!supervision::deviceAnswers(echo_, ip_, sink_)) {
        postStatus(9);
        return false;
    }
    using Connect = platform::TcpClient::ConnectResult;
    switch (client_.connect(ip_, port_, timeouts_)) {
    case Connect::Connected:
        return true;
    case Connect::SocketError:
        postStatus(1);
        return false;
    case Connect::ConnectError:
        postStatus(2);
        return false;
    }
    return false;
}

void Hi700Link::close() {
    if (client_.isOpen() && !client_.close())
        postStatus(1);
}

Hi700Link::Result Hi700Link::exchange(const QByteArray& document) {
    char reply[kMaxReply];
    for (int send = 0; send < kMaxSends; ++send) {
        if (!client_.sendAll(document.constData(), std::size_t(document.size()))) {
            postStatus(3);
            return Result::Failed;
        }
        const std::ptrdiff_t received = client_.receiveSome(reply, sizeof reply);
        // A device that closed the connection will not answer a second send either.
        if (received <= 0) {
            postStatus(4);
            return Result::Failed;
        }
        const QByteArray answer(reply, received);
        if (isAcceptingReply(answer))
            return Result::Accepted;
        lastReply_ = QString::fromUtf8(answer);
    }
    return Result::Rejected;
}

} // namespace zendra::channels::hi700

// HI-700 link (see hi700_link.h).
#include "channels/hi700/hi700_link.h"

#include "channels/hi700/hi700_documents.h"
#include "supervision/ping_process.h"

#include <QXmlStreamReader>

namespace zendra::channels::hi700 {

// A plain byte search for the word Ok in double quotes anywhere in the reply, with no XML parsing.
// An attribute such as status="Ok" counts, but so does the same quoted word in any other attribute
// or in text.
bool isAcceptingReply(const QByteArray& reply) {
    return reply.contains("\"Ok\"");
}

// The reply is judged complete only when an end tag brings the element depth back to zero, which
// means the first root element has closed. Bytes after that root are ignored. A reply cut off
// inside its root leaves the depth above zero and gives false.
bool isCompleteReply(const QByteArray& reply) {
    // Blanks or line ends left over from the previous reply may come first.
    QXmlStreamReader reader(reply.trimmed());
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (--depth == 0)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

Hi700Link::Hi700Link(platform::NotificationSink& sink, supervision::EchoTest& echo,
                     platform::TcpTimeouts timeouts, std::chrono::milliseconds replyGap,
                     std::uint16_t port)
    : sink_(sink), echo_(echo), timeouts_(timeouts), replyGap_(replyGap), port_(port) {}

void Hi700Link::postStatus(std::uint16_t status) {
    sink_.post(
        platform::statusNotification(status, std::uint16_t(jobCode_), std::uint32_t(device_)));
}

void Hi700Link::postText(const QString& text) {
    sink_.post(platform::textNotification(std::uint16_t(jobCode_), text));
}

// Any connection left from an earlier device is dropped first. The echo test runs before the TCP
// connect, so status 9 means the device did not answer the echo, and no connect is tried.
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
    // Reached only when connect returns a value outside the three handled results.
    return false;
}

// Does nothing on a closed client, so repeated calls post nothing.
void Hi700Link::close() {
    if (client_.isOpen() && !client_.close())
        postStatus(1);
}

// Each read waits 1 ms. The loop ends at the first read that returns nothing or fails, and the
// bytes read are thrown away.
void Hi700Link::discardStaleBytes() {
    char stale[kMaxReply];
    while (client_.receiveWithin(stale, sizeof stale, std::chrono::milliseconds(1)) > 0) {
    }
}

// The first read may wait the full receive time-out. Every later read waits only replyGap_. A
// reply arriving as 300 + 200 bytes is read in two calls and then judged.
bool Hi700Link::readReply(QByteArray* reply) {
    reply->clear();
    char chunk[kMaxReply];
    std::ptrdiff_t received = client_.receiveWithin(chunk, sizeof chunk, timeouts_.receive);
    // A device that closed the connection will not answer a second send either.
    if (received <= 0)
        return false;
    reply->append(chunk, received);
    // The size check runs before each read, so the reply can end up to one chunk (kMaxReply bytes)
    // past kReplyLimit.
    while (!isCompleteReply(*reply) && reply->size() < kReplyLimit) {
        received = client_.receiveWithin(chunk, sizeof chunk, replyGap_);
        if (received == platform::TcpClient::kTimedOut || received == 0)
            break; // the device said all it will say: judge that
        if (received < 0)
            return false;
        reply->append(chunk, received);
    }
    return true;
}

// Each retry resends the whole document. Stale bytes are drained before every send, so the
// leftovers of a rejected reply are not taken as the answer to the next send.
Hi700Link::Result Hi700Link::exchange(const QByteArray& document) {
    QByteArray reply;
    for (int send = 0; send < kMaxSends; ++send) {
        discardStaleBytes();
        if (!client_.sendAll(document.constData(), std::size_t(document.size()))) {
            postStatus(3);
            return Result::Failed;
        }
        if (!readReply(&reply)) {
            postStatus(4);
            return Result::Failed;
        }
        if (isAcceptingReply(reply))
            return Result::Accepted;
        // Only the first 500 bytes are kept, decoded as UTF-8. The value is overwritten on each
        // rejection and is left unchanged when a document is accepted.
        lastReply_ = QString::fromUtf8(reply.left(kMaxReply));
    }
    return Result::Rejected;
}

} // namespace zendra::channels::hi700

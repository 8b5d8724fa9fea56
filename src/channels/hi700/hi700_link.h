// The HI-700 link of one job thread: the echo test and the TCP connection to
// port 7700 of one device at a time, and the exchange of one document: one
// send, then the whole reply, which must hold "Ok" in double quotes; the same
// document again up to six sends in all. A reply may come in several TCP
// segments: it is read until it is a complete XML element, or until the device
// has been quiet for a while, and only then judged. Posts the link's statuses
// (9, 1, 2, 3, 4). Used only on the job thread that owns it.
#pragma once

#include "platform/notifications.h"
#include "platform/tcp_client.h"
#include "supervision/echo_test.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>

namespace zendra::channels::hi700 {

// The device's own time-outs for a send and a reply: half an hour.
inline platform::TcpTimeouts defaultTimeouts() {
    using std::chrono::milliseconds;
    return {milliseconds(15000), milliseconds(1800000), milliseconds(1800000)};
}

// How long the rest of a reply that has begun may keep us waiting.
inline constexpr std::chrono::milliseconds kReplyGap{2000};
// A reply longer than this is judged by what came so far.
inline constexpr qsizetype kReplyLimit = 65536;

// True when a reply accepts the document.
bool isAcceptingReply(const QByteArray& reply);
// True when the bytes hold a whole XML document: its root element has ended.
bool isCompleteReply(const QByteArray& reply);

class Hi700Link {
public:
    enum class Result { Accepted, Rejected, Failed };

    Hi700Link(platform::NotificationSink& sink, supervision::EchoTest& echo,
              platform::TcpTimeouts timeouts, std::chrono::milliseconds replyGap = kReplyGap,
              std::uint16_t port = 7700);
    Hi700Link(const Hi700Link&) = delete;
    Hi700Link& operator=(const Hi700Link&) = delete;

    // The device being served; status posts carry its number.
    void setDevice(int number, const QString& ip) {
        device_ = number;
        ip_ = ip;
    }
    void setJobCode(int code) { jobCode_ = code; }
    int device() const { return device_; }

    // Echo test (9), then the connection (1, 2).
    bool open();
    // Closes an open connection (1 when closing failed).
    void close();

    // Sends the document until it is accepted, six sends at most. Rejected: the
    // device never accepted it (lastReply() holds its last answer); Failed: a send
    // (3) or a reply (4) failed, including a connection the device closed.
    Result exchange(const QByteArray& document);
    // The last reply that did not accept a document, as text (its first
    // kMaxReply bytes).
    const QString& lastReply() const { return lastReply_; }

    void postStatus(std::uint16_t status);
    void postText(const QString& text);

private:
    // Bytes the device sent after a complete reply belong to no document.
    void discardStaleBytes();
    // The whole reply to the document just sent; false when none came (status 4).
    bool readReply(QByteArray* reply);

    platform::NotificationSink& sink_;
    supervision::EchoTest& echo_;
    platform::TcpTimeouts timeouts_;
    std::chrono::milliseconds replyGap_;
    std::uint16_t port_;
    platform::TcpClient client_;
    int device_ = 0;
    QString ip_;
    int jobCode_ = 0;
    QString lastReply_;
};

} // namespace zendra::channels::hi700

// One e-mail over SMTP through libcurl: EHLO (or HELO), MAIL FROM and RCPT TO
// with angle-bracket addresses, DATA with a proper header (Date, From, To, a
// UTF-8 encoded Subject, MIME text/plain; charset=UTF-8) and QUIT. Multi-line
// replies are read whole. Blocking; call it on a thread of its own.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>

namespace zendra::platform {

struct SmtpMessage {
    QString server; // dotted IPv4 address; no host-name look-up
    int port = 25;
    QString sender;
    QString recipient;
    QString subject;
    QString body;
    QDateTime date = QDateTime::currentDateTime();
    std::chrono::milliseconds timeout{30000}; // connect and each reply
    // When set, the transfer is given up (within about a second) once it is true.
    const std::atomic<bool>* abort = nullptr;
};

enum class SmtpStage {
    BadPort,       // port outside 1..65535: nothing was tried
    ConnectFailed, // no connection (also a server that is not a dotted IPv4 address)
    SocketError,   // the transfer could not be set up
    NoGreeting,    // connected, but the greeting was not 220 (or none came)
    Rejected,      // greeted with 220, then a step failed
    Delivered,     // the server took the message
    Aborted,       // given up on request (SmtpMessage::abort)
};

struct SmtpOutcome {
    SmtpStage stage = SmtpStage::SocketError;
    QString detail; // the transfer's error text, empty when delivered
};

SmtpOutcome sendSmtpMessage(const SmtpMessage& message);

// The message as it goes after DATA (header, blank line, base64 body), CR LF
// line ends; without the final dot, which the transport adds.
QByteArray composeSmtpMessage(const SmtpMessage& message);

} // namespace zendra::platform

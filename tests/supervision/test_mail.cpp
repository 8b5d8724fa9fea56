// E-mail notices against a real SMTP server (aiosmtpd on loopback): who gets a
// notice, what arrives, and the result codes of delivered, refused and
// impossible notices.
#include "core/mail_notice.h"
#include "supervision/mail_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace zendra;

namespace {

// The aiosmtpd server takes a port, an output file and a mode. It appends one JSON line per EHLO
// and per accepted message, with the parsed subject, body, Date presence, content type and
// charset. In mode "reject-rcpt" every RCPT is answered 550, so no recipient is accepted. It
// prints "ready" once listening and stops on SIGTERM.
const char* kServerScript = R"PY(
import email, json, signal, sys, threading
from email import policy
from aiosmtpd.controller import Controller

port, out, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def record(entry):
    with open(out, 'a', encoding='utf-8') as f:
        f.write(json.dumps(entry, ensure_ascii=False) + '\n')

class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        record({'event': 'ehlo'})
        session.host_name = hostname
        return responses
    async def handle_RCPT(self, server, session, envelope, address, options):
        if mode == 'reject-rcpt':
            return '550 no such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=policy.default)
        record({'event': 'message', 'from': envelope.mail_from, 'to': envelope.rcpt_tos,
                'subject': str(msg['subject']), 'body': msg.get_content(),
                'hasDate': msg['date'] is not None, 'type': msg.get_content_type(),
                'charset': msg.get_content_charset()})
        return '250 Message accepted'

controller = Controller(Handler(), hostname='127.0.0.1', port=port)
controller.start()
print('ready', flush=True)
stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: stop.set())
stop.wait()
controller.stop()
)PY";

// This server accepts one connection and sends argv[2], after Python's unicode_escape decoding,
// plus CR LF as its greeting. It stores up to 1000 bytes from the client's next read into argv[3],
// then closes.
const char* kBadGreetingScript = R"PY(
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', int(sys.argv[1])))
s.listen(1)
print('ready', flush=True)
c, _ = s.accept()
c.sendall(sys.argv[2].encode().decode('unicode_escape').encode() + b'\r\n')
data = c.recv(1000)
open(sys.argv[3], 'wb').write(data)
c.close()
)PY";

quint16 freePort() {
    QTcpServer probe;
    // Port 0 lets the system pick an unused port. The probe closes when it goes out of scope, so
    // the port is unused at that moment, and the tests also use it as a port where nobody listens.
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

class RecordingSink : public platform::NotificationSink {
public:
    void post(const platform::Notification& n) override {
        std::lock_guard lock(mutex_);
        // Only UM_MAILRESULT notifications count. Their wParam holds the result code, kept in
        // arrival order.
        if (n.message == platform::UM_MAILRESULT)
            codes_.push_back(int(n.wParam));
    }
    std::vector<int> codes() const {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> codes_;
};

// A Python program listening on 127.0.0.1, stopped when the object goes away.
class LoopbackServer {
public:
    LoopbackServer(const char* script, QStringList arguments) : port_(freePort()) {
        QFile file(dir_.filePath(QStringLiteral("server.py")));
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
        file.close();
        // "@OUT@" becomes the output path. The script path and then the port are put in front, so
        // the program sees the port as sys.argv[1], as both scripts expect.
        arguments.replaceInStrings(QStringLiteral("@OUT@"), outFile());
        arguments.prepend(QString::number(port_));
        arguments.prepend(file.fileName());
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        // The server counts as ready only if its first output within 15 seconds contains "ready".
        // A script that failed to write or start leaves ready_ false.
        ready_ =
            process_.waitForReadyRead(15000) && process_.readAllStandardOutput().contains("ready");
    }
    ~LoopbackServer() {
        // QProcess::terminate sends SIGTERM on Unix. The SMTP script catches it and stops its
        // controller, and the greeting script ends by default. kill is the fallback after five
        // seconds.
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(2000);
    }
    bool ready() const { return ready_; }
    quint16 port() const { return port_; }
    // Where the server records what it saw ("@OUT@" in its arguments).
    QString outFile() const { return dir_.filePath(QStringLiteral("out")); }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    // dir_ is declared before process_, so the directory holding the script and its output is
    // removed only after the process object is gone.
    QTemporaryDir dir_;
    quint16 port_;
    QProcess process_;
    bool ready_ = false;
};

class SmtpServer : public LoopbackServer {
public:
    explicit SmtpServer(const char* mode = "accept")
        : LoopbackServer(kServerScript, {QStringLiteral("@OUT@"), QString::fromLatin1(mode)}) {}
    // Recorded events ("ehlo", "message"), in order.
    std::vector<QJsonObject> events() const {
        std::vector<QJsonObject> result;
        QFile file(outFile());
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                result.push_back(QJsonDocument::fromJson(line).object());
        }
        return result;
    }
    std::vector<QJsonObject> messages() const {
        std::vector<QJsonObject> result;
        for (const QJsonObject& e : events()) {
            if (e[QStringLiteral("event")].toString() == QStringLiteral("message"))
                result.push_back(e);
        }
        return result;
    }
};

// The sender and two recipient addresses. WhoGetsANotice shows the error switch selects
// AbonentMail and the upload switch selects AbonentMail2.
core::MailSettings settingsFor(quint16 port) {
    core::MailSettings s;
    s.SMTPIPAdress = QStringLiteral("127.0.0.1");
    s.SMTPSocketPort = port;
    s.OutGoingMail = QStringLiteral("scales@shop.example");
    s.AbonentMail = QStringLiteral("errors@shop.example");
    s.AbonentMail2 = QStringLiteral("uploads@shop.example");
    return s;
}

// These are the exact subjects expected for failure and success notices. They are compared with
// the subject the server decoded.
const QString kFailureSubject =
    QStringLiteral("Ошибка системы загрузки весового оборудования DIGI");
const QString kSuccessSubject =
    QStringLiteral("Сообщение системы загрузки весового оборудования DIGI");

TEST(MailNotice, FailureWithBothSwitchesOnGivesTwoMessages) {
    SmtpServer server;
    ASSERT_TRUE(server.ready()) << server.errors().toStdString();
    RecordingSink sink;
    {
        supervision::MailClients clients(sink);
        const QString line = QStringLiteral("Анна : 02.03.2026 14:00:05 : device #3 : plu list "
                                            ": connection error!");
        core::MailNotice(line, false, settingsFor(server.port()), clients);
        // The clients are destroyed at the end of the block, before the server's records are read,
        // and waitIdle gives the sends up to 20 seconds.
        ASSERT_TRUE(clients.waitIdle(std::chrono::seconds(20)));
    }
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 2u);
    QStringList recipients;
    for (const QJsonObject& m : messages) {
        EXPECT_EQ(m[QStringLiteral("subject")].toString(), kFailureSubject);
        EXPECT_EQ(m[QStringLiteral("body")].toString().trimmed(),
                  QStringLiteral("Анна : 02.03.2026 14:00:05 : device #3 : plu list : "
                                 "connection error!"));
        EXPECT_EQ(m[QStringLiteral("from")].toString(), QStringLiteral("scales@shop.example"));
        EXPECT_TRUE(m[QStringLiteral("hasDate")].toBool());
        EXPECT_EQ(m[QStringLiteral("type")].toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(m[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
        recipients << m[QStringLiteral("to")].toArray().first().toString();
    }
    recipients.sort();
    EXPECT_EQ(recipients, QStringList({QStringLiteral("errors@shop.example"),
                                       QStringLiteral("uploads@shop.example")}));
    // Two connections, each greeted with EHLO and each reporting 1, 5, 4.
    int ehlos = 0;
    for (const QJsonObject& e : server.events())
        ehlos += e[QStringLiteral("event")].toString() == QStringLiteral("ehlo");
    EXPECT_EQ(ehlos, 2);
    std::vector<int> codes = sink.codes();
    std::sort(codes.begin(), codes.end());
    // Each of the two connections reports greeted (1), sent (5) and closed (4). Sorting removes
    // the interleaving of the two connections, giving 1, 1, 4, 4, 5, 5.
    EXPECT_EQ(codes, (std::vector<int>{1, 1, 4, 4, 5, 5}));
}

TEST(MailNotice, WhoGetsANotice) {
    struct Case {
        const char* name;
        bool success;
        bool errors;
        bool uploads;
        QStringList recipients;
        QString subject;
    };
    // A success notice goes only to the upload recipient and needs the upload switch. A failure
    // goes to each recipient whose switch is on.
    const Case cases[] = {
        {"success goes to the upload recipient",
         true,
         true,
         true,
         {QStringLiteral("uploads@shop.example")},
         kSuccessSubject},
        {"success without upload messages goes nowhere", true, true, false, {}, {}},
        {"failure with error messages only",
         false,
         true,
         false,
         {QStringLiteral("errors@shop.example")},
         kFailureSubject},
        {"failure with upload messages only",
         false,
         false,
         true,
         {QStringLiteral("uploads@shop.example")},
         kFailureSubject},
        {"failure with both off makes no connection", false, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case keeps each case's recorded events separate.
        SmtpServer server;
        ASSERT_TRUE(server.ready()) << server.errors().toStdString();
        RecordingSink sink;
        core::MailSettings settings = settingsFor(server.port());
        settings.EnableSMTPMessage = c.errors;
        settings.EnableSUCCMESS = c.uploads;
        {
            supervision::MailClients clients(sink);
            core::MailNotice(QStringLiteral("user : line"), c.success, settings, clients);
            ASSERT_TRUE(clients.waitIdle(std::chrono::seconds(20)));
        }
        QStringList recipients;
        for (const QJsonObject& m : server.messages()) {
            recipients << m[QStringLiteral("to")].toArray().first().toString();
            EXPECT_EQ(m[QStringLiteral("subject")].toString(), c.subject);
        }
        EXPECT_EQ(recipients, c.recipients);
        if (c.recipients.isEmpty()) {
            // With no recipient, not even a connection is made: the server saw no EHLO and no
            // result code was posted.
            EXPECT_TRUE(server.events().empty());
            EXPECT_TRUE(sink.codes().empty());
        }
    }
}

void execute(const supervision::MailNoticeMessage& message, RecordingSink& sink) {
    // Execute is called on the test thread, and the tests read the sink as soon as it returns.
    supervision::TSMTPClient::Execute(message, sink);
}

supervision::MailNoticeMessage messageTo(quint16 port) {
    supervision::MailNoticeMessage m;
    m.text = QStringLiteral("user : line");
    m.recipient = QStringLiteral("errors@shop.example");
    m.sender = QStringLiteral("scales@shop.example");
    m.server = QStringLiteral("127.0.0.1");
    m.port = port;
    // The five-second time-out bounds each wait when a server does not answer.
    m.timeout = std::chrono::seconds(5);
    return m;
}

TEST(MailClient, RefusedRecipientReportsNotSent) {
    SmtpServer server("reject-rcpt");
    ASSERT_TRUE(server.ready()) << server.errors().toStdString();
    RecordingSink sink;
    execute(messageTo(server.port()), sink);
    // The greeting is read (1) and RCPT is refused, giving not sent (6), then closed (4). The
    // server recorded no message.
    EXPECT_EQ(sink.codes(), (std::vector<int>{1, 6, 4}));
    EXPECT_TRUE(server.messages().empty());
}

TEST(MailClient, NoticesThatCannotBeSent) {
    struct Case {
        const char* name;
        QString server;
        int port;
        std::vector<int> codes;
    };
    const quint16 closed = freePort(); // nobody listens there
    const Case cases[] = {
        {"server down", QStringLiteral("127.0.0.1"), closed, {4, 2}},
        {"not a dotted address: no look-up", QStringLiteral("localhost"), closed, {4, 2}},
        {"port above 65535", QStringLiteral("127.0.0.1"), 70000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        supervision::MailNoticeMessage m = messageTo(0);
        m.server = c.server;
        m.port = c.port;
        execute(m, sink);
        EXPECT_EQ(sink.codes(), c.codes);
    }
}

// A raw server that greets as told and records what the client sends next.
class GreetingServer : public LoopbackServer {
public:
    explicit GreetingServer(const QString& greeting)
        : LoopbackServer(kBadGreetingScript, {greeting, QStringLiteral("@OUT@")}) {}
    QByteArray sent() const {
        QFile file(outFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST(MailClient, GreetingOtherThan220EndsSilently) {
    GreetingServer server(QStringLiteral("554 not now"));
    ASSERT_TRUE(server.ready()) << server.errors().toStdString();
    RecordingSink sink;
    execute(messageTo(server.port()), sink);
    // A greeting other than 220 posts no code, and the client goes no further than MAIL FROM.
    EXPECT_TRUE(sink.codes().empty());
    EXPECT_FALSE(server.sent().contains("MAIL FROM"));
}

TEST(MailClient, MultiLineGreetingIsReadWholeBeforeEhlo) {
    // The two greeting lines arrive at once, and the first is a "220-" continuation. The bytes the
    // server records next must start with EHLO.
    GreetingServer server(QStringLiteral("220-first line\r\n220 second line"));
    ASSERT_TRUE(server.ready()) << server.errors().toStdString();
    RecordingSink sink;
    execute(messageTo(server.port()), sink);
    EXPECT_TRUE(server.sent().startsWith("EHLO ")) << server.sent().constData();
    // The server hangs up after EHLO: greeted, not sent, closed.
    EXPECT_EQ(sink.codes(), (std::vector<int>{1, 6, 4}));
}

TEST(MailClients, ClosingGivesNoticesAFewSecondsThenAbortsThem) {
    // A notice that goes through within the grace is still delivered.
    SmtpServer server;
    ASSERT_TRUE(server.ready()) << server.errors().toStdString();
    RecordingSink delivered;
    {
        supervision::MailClients clients(delivered);
        // The clients are destroyed right after start. The notice still completes within the grace
        // time and posts 1, 5, 4.
        clients.start(messageTo(server.port()));
    }
    EXPECT_EQ(delivered.codes(), (std::vector<int>{1, 5, 4}));
    EXPECT_EQ(server.messages().size(), 1u);

    // A server that takes the connection and never greets: the notice would
    // wait its full time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    RecordingSink hanging;
    auto clients = std::make_unique<supervision::MailClients>(hanging);
    supervision::MailNoticeMessage m = messageTo(silent.serverPort());
    // The 90-second time-out is far beyond the 30 seconds allowed below, so a close that waited
    // for it would fail the wait_for check.
    m.timeout = std::chrono::seconds(90);
    clients->start(m);
    ASSERT_TRUE(silent.waitForNewConnection(30000));
    // The silent server's side of the connection is kept open and never writes, so the client
    // waits for a greeting.
    std::unique_ptr<QTcpSocket> peer(silent.nextPendingConnection());
    ASSERT_TRUE(peer);

    // The clients are destroyed on another thread so the test thread can put a limit on how long
    // that takes.
    auto closing = std::async(std::launch::async, [&] { clients.reset(); });
    EXPECT_EQ(closing.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "closing waits for the notice's time-out";
    closing.get();
    // The client's socket must be closed: the peer is either already unconnected or sees the
    // disconnect within 30 seconds.
    EXPECT_TRUE(peer->state() == QAbstractSocket::UnconnectedState ||
                peer->waitForDisconnected(30000))
        << "the aborted notice's connection is closed";
    EXPECT_TRUE(hanging.codes().empty()) << "an aborted notice is dropped silently";
}

} // namespace

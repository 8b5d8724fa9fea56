// SMTP delivery of one message through libcurl (loaded on first use).
#include "platform/smtp_transport.h"

#include "platform/curl_library.h"

#include <QHostAddress>

#include <cstring>
#include <memory>

namespace zendra::platform {
namespace {

// Header values must not carry line breaks of their own.
QString oneLine(const QString& text) {
    // Carriage returns and line feeds become blanks, so a value such as "a\r\nBcc: b" stays inside
    // its one header line; blanks at either end are then trimmed.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line.trimmed();
}

// Any angle brackets in the input are dropped and one pair is put around the rest: "a@b" becomes
// "<a@b>", and "Ann <a@b>" becomes "<Ann a@b>". The same text serves the From and To headers and
// MAIL FROM and RCPT TO.
QByteArray angleAddress(const QString& address) {
    QString bare = oneLine(address);
    bare.remove(QLatin1Char('<'));
    bare.remove(QLatin1Char('>'));
    return "<" + bare.toUtf8() + ">";
}

// RFC 2047 encoded words, each short enough for one header line, split
// between whole UTF-8 characters.
QByteArray encodedSubject(const QString& subject) {
    const QByteArray utf8 = oneLine(subject).toUtf8();
    // 45 bytes give 60 base64 characters, so each word with its "=?UTF-8?B?" and "?=" is 72
    // characters long, inside the 75 that RFC 2047 allows.
    constexpr qsizetype kChunk = 45;
    QByteArray result;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = std::min(start + kChunk, utf8.size());
        // A byte of the form 10xxxxxx continues a character, so the cut steps back until it falls
        // before a character's first byte: with 44 ASCII bytes followed by a two-byte character,
        // end goes from 45 back to 44.
        while (end < utf8.size() && (quint8(utf8[end]) & 0xC0) == 0x80)
            --end;
        // Each word after the first goes on a folded continuation line. Decoders drop the
        // whitespace between adjacent encoded words, so the subject reads as one text. An empty
        // subject gives an empty result.
        if (!result.isEmpty())
            result += "\r\n ";
        result += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return result;
}

// Holds the composed message and how much of it libcurl has already read. Only its address is
// passed, so it must outlive the transfer.
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

size_t readBody(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    // Once everything has been read, left is 0 and 0 is returned, which tells libcurl the upload
    // is complete.
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// Keeps what the server said; the first three digits are the greeting.
int recordServerText(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // CURLINFO_HEADER_IN carries the server's reply lines in the order they came. What libcurl
    // sends and its own notes are ignored, so the buffer begins with the greeting.
    if (type == CURLINFO_HEADER_IN)
        static_cast<QByteArray*>(user)->append(data, qsizetype(size));
    return 0;
}

// libcurl calls this during the whole transfer, also while it waits for the
// server (at least once a second); non-zero ends the transfer.
int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Without a flag the transfer is never aborted from here.
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load() ? 1 : 0;
}

struct CurlDeleter {
    const CurlLibrary* library;
    void operator()(CURL* curl) const { library->easy_cleanup(curl); }
};
struct ListDeleter {
    const CurlLibrary* library;
    void operator()(curl_slist* list) const { library->slist_free_all(list); }
};

} // namespace

QByteArray composeSmtpMessage(const SmtpMessage& message) {
    QByteArray text;
    text += "Date: " + message.date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "From: " + angleAddress(message.sender) + "\r\n";
    text += "To: " + angleAddress(message.recipient) + "\r\n";
    text += "Subject: " + encodedSubject(message.subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    // The empty line ends the header; the body follows.
    text += "\r\n";
    const QByteArray body = message.body.toUtf8().toBase64();
    // The base64 text is cut into lines of 76 characters, the MIME limit. Its alphabet has no dot,
    // so no body line can start with one. An empty body leaves the message ending after the blank
    // line.
    for (qsizetype i = 0; i < body.size(); i += 76)
        text += body.mid(i, 76) + "\r\n";
    return text;
}

SmtpOutcome sendSmtpMessage(const SmtpMessage& message) {
    if (message.port < 1 || message.port > 65535)
        return {SmtpStage::BadPort, QStringLiteral("port %1 is out of range").arg(message.port)};
    QHostAddress address;
    // setAddress also accepts IPv6 text, hence the protocol check. A host name fails here too,
    // since nothing is looked up.
    if (!address.setAddress(message.server) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return {SmtpStage::ConnectFailed,
                QStringLiteral("'%1' is not a dotted IPv4 address").arg(message.server)};

    QString loadError;
    const CurlLibrary* lib = CurlLibrary::load(&loadError);
    if (!lib)
        return {SmtpStage::SocketError, loadError};
    std::unique_ptr<CURL, CurlDeleter> curl(lib->easy_init(), CurlDeleter{lib});
    if (!curl)
        return {SmtpStage::SocketError, QStringLiteral("the transfer could not be created")};

    const QByteArray url =
        QStringLiteral("smtp://%1:%2").arg(address.toString()).arg(message.port).toLatin1();
    const QByteArray from = angleAddress(message.sender);
    const QByteArray to = angleAddress(message.recipient);
    // libcurl reads this list during easy_perform; it is freed only when this function returns,
    // after the transfer.
    std::unique_ptr<curl_slist, ListDeleter> recipients(lib->slist_append(nullptr, to.constData()),
                                                        ListDeleter{lib});
    Upload upload{composeSmtpMessage(message), 0};
    QByteArray serverText;
    const long timeoutMs = long(message.timeout.count());

    CURL* c = curl.get();
    lib->easy_setopt(c, CURLOPT_URL, url.constData());
    // Only the smtp scheme is allowed for this transfer.
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its time-outs, as this call runs on a thread of its
    // own.
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    lib->easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    lib->easy_setopt(c, CURLOPT_UPLOAD, 1L);
    lib->easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    lib->easy_setopt(c, CURLOPT_READDATA, &upload);
    // The exact size of the upload is given up front.
    lib->easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    // This option counts whole seconds, at least one: 30000 ms gives 30 s, and 500 ms gives 1 s.
    lib->easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, timeoutMs / 1000));
    // The whole transfer is bounded by four time-outs, which is 120 s with the default.
    lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs * 4);
    // Verbose output must be on, or the debug callback that collects the server's replies is never
    // called.
    lib->easy_setopt(c, CURLOPT_VERBOSE, 1L);
    lib->easy_setopt(c, CURLOPT_DEBUGFUNCTION, recordServerText);
    lib->easy_setopt(c, CURLOPT_DEBUGDATA, &serverText);
    if (message.abort) {
        // The transfer-info callback runs only while progress is turned on. Without an abort flag,
        // no callback is installed.
        lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkAbort);
        lib->easy_setopt(c, CURLOPT_XFERINFODATA, message.abort);
    }

    const CURLcode result = lib->easy_perform(c);
    // An abort is reported first, whatever the server had said until then.
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return {SmtpStage::Aborted, QString::fromUtf8(lib->easy_strerror(result))};
    const QString detail =
        result == CURLE_OK ? QString() : QString::fromUtf8(lib->easy_strerror(result));
    // With no reply at all, a connect time of 0 shows that no connection was made; otherwise the
    // server was reached but said nothing.
    if (serverText.isEmpty()) {
        curl_off_t connectTime = 0;
        lib->easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
        if (result == CURLE_COULDNT_CONNECT || connectTime == 0)
            return {SmtpStage::ConnectFailed, detail};
        return {SmtpStage::NoGreeting, detail};
    }
    // The first reply is the greeting. Any code other than 220 there counts as no greeting, even
    // when the transfer itself succeeded.
    if (!serverText.startsWith("220"))
        return {SmtpStage::NoGreeting, detail};
    // The greeting was right, so the failure lies in a later SMTP step.
    if (result != CURLE_OK)
        return {SmtpStage::Rejected, detail};
    return {SmtpStage::Delivered, QString()};
}

} // namespace zendra::platform

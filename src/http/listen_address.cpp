// Listen address and TLS files of the API; see listen_address.h.
#include "http/listen_address.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include <sys/stat.h>

namespace zendra::http {

// The last colon splits host from port, so "8080" with no colon leaves the host empty and the
// whole text as the port. error must point to a QString, since every failure writes through it.
std::optional<ListenAddress> parseListenAddress(const QString& text, QString* error) {
    QString host;
    QString portText = text.trimmed();
    const qsizetype colon = portText.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = portText.left(colon);
        portText = portText.mid(colon + 1);
    }
    // Brackets around an IPv6 host are dropped, so "[::1]:8080" gives host "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt fails on an empty or non-numeric port, and anything above 65535 would not fit the
    // quint16 field.
    if (!ok || port > 65535) {
        *error = QStringLiteral("'%1' has no port from 0 (any free one) to 65535").arg(text);
        return std::nullopt;
    }
    ListenAddress result;
    result.port = quint16(port);
    // An empty host means the IPv4 loopback 127.0.0.1. Any other text must parse as a literal IP
    // address, because a host name gives a null address.
    result.address = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    if (result.address.isNull()) {
        *error = QStringLiteral("'%1' is not an IP address").arg(host);
        return std::nullopt;
    }
    return result;
}

std::optional<QSslConfiguration> loadTls(const TlsFiles& files, QString* error) {
    // Both paths are required, and a missing one fails before any file is opened.
    if (files.certificate.isEmpty() || files.key.isEmpty()) {
        *error = QStringLiteral("TLS needs both ServerOptions/HttpCertificate and HttpKey");
        return std::nullopt;
    }
    QFile keyFile(files.key);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the key file %1 cannot be read").arg(files.key);
        return std::nullopt;
    }
    struct stat info {};
    // Any group or other permission bit on the key file is refused, e.g. mode 640. The check runs
    // on the opened handle, so it tests the very file that is then read.
    if (fstat(keyFile.handle(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = QStringLiteral("the key file %1 must not be accessible to others (chmod 600)")
                     .arg(files.key);
        return std::nullopt;
    }
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    QSslKey usable = key;
    if (usable.isNull()) {
        // The RSA attempt read the file to its end; without the seek the EC attempt would see no
        // data.
        keyFile.seek(0);
        usable = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(files.certificate, QSsl::Pem);
    if (usable.isNull() || chain.isEmpty()) {
        *error = QStringLiteral("the certificate or key is not a PEM file");
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(usable);
    // With VerifyNone the server asks clients for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace zendra::http

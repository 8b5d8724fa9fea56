// Where the API listens: "ADDRESS:PORT" (an IPv6 address in brackets), and the
// TLS files a non-loopback address needs unless plain HTTP was asked for.
#pragma once

#include <QHostAddress>
#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace zendra::http {

struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
    bool loopback() const { return address.isLoopback(); }
};

struct TlsFiles {
    QString certificate; // PEM
    QString key;         // PEM, readable by the owner only
    bool any() const { return !certificate.isEmpty() || !key.isEmpty(); }
};

// "127.0.0.1:8080", "[::1]:8080", ":8080" or "8080" (loopback); port 0 takes
// any free port. nullopt and
// *error when the text is not such an address.
std::optional<ListenAddress> parseListenAddress(const QString& text, QString* error);

// Reads the certificate and the key; the key file must not be readable by
// others. nullopt and *error when something is wrong.
std::optional<QSslConfiguration> loadTls(const TlsFiles& files, QString* error);

} // namespace zendra::http

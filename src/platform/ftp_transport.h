// One FTP connection through libcurl (loaded on first use): upload a whole file
// from memory or download a whole file, logging in first when not logged in
// yet. Passive mode, binary transfers; the user name and password travel only
// to the server. Each call is one attempt; the caller decides about retries.
// The login is part of the transfer's own exchange: a separate login exchange
// before it made libcurl (7.88) sometimes wait a whole second before opening
// the data connection.
//
// Threads: an FtpSession belongs to the thread that made it; blocking.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace zendra::platform {

struct FtpEndpoint {
    QString host; // dotted IPv4 address; no host-name look-up
    int port = 21;
    QString user;
    QString password;
    // Connecting and each reply of the server; a transfer that moves no byte for
    // this long fails too.
    std::chrono::milliseconds timeout{30000};
};

enum class FtpResult {
    Ok,
    ConnectFailed,  // no connection, the login was refused, or a kept connection was lost
    OpenFailed,     // logged in, but the server refused the file or its data connection
    TransferFailed, // the transfer broke off after it had begun
    Stopped,        // the caller asked to stop
    TooLarge,       // a download went past the caller's limit (nothing kept)
};

class FtpSession {
public:
    explicit FtpSession(FtpEndpoint endpoint);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Whether the FTP library can be loaded (*error tells why not).
    static bool available(QString* error = nullptr);

    // After each piece taken whole: the count taken so far; false stops the upload.
    using UploadProgress = std::function<bool(std::size_t piecesWritten)>;
    // Creates or replaces `fileName` with the pieces one after another (no pieces:
    // an empty file).
    FtpResult upload(const QString& fileName, const std::vector<QByteArray>& pieces,
                     const UploadProgress& progress = {});

    // Called before each block received; false stops the download.
    using Continue = std::function<bool()>;
    // The whole file into `contents`, when it holds at most `limit` bytes: a
    // larger one (whatever size the server announces) is broken off as soon as
    // it passes the limit, so memory stays bounded.
    FtpResult download(const QString& fileName, QByteArray& contents, std::size_t limit,
                       const Continue& goOn = {});

    // The library's text of the last failure (never holds the password).
    QString lastError() const { return lastError_; }

private:
    struct Handle;
    FtpResult prepare();
    FtpResult failure(bool transferBegan);

    FtpEndpoint endpoint_;
    std::unique_ptr<Handle> handle_;
    QString lastError_;
};

} // namespace zendra::platform

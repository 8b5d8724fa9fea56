// Engine requests from other processes of the same user: a Unix-domain stream
// socket in the user's runtime directory (mode 0600). A client sends one request
// name and a line feed and reads one reply line: "OK" when the name was taken,
// "BUSY" when the engine was busy and dropped it, "ERR ..." otherwise. Both ends
// check the other's credentials (same user only), and the server holds a lock
// file, so a second server of the same user is refused. Nothing is used in a
// runtime directory that is not the user's own with mode 0700.
//
// Threads: a RequestServer owns one listening thread, which calls the handler;
// construct and destroy it on one thread. sendRequest may be called anywhere.
#pragma once

#include "platform/unique_fd.h"

#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace zendra::platform {

QString requestSocketPath(const QString& directory);
QString requestLockPath(const QString& directory);

// The user's engine lock: held by the one engine of this user for as long as
// it runs (a server, or a one-shot job of zendra-cli).
class EngineLock {
public:
    // Null with a message in *error when another engine of this user holds it,
    // or the directory is not private to this user.
    static std::unique_ptr<EngineLock> claim(QString* error, const QString& directory = QString());

private:
    explicit EngineLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// What the server's handler made of a request name.
enum class RequestAnswer {
    Taken,   // the request will be served
    Dropped, // a known request, dropped because the engine is busy
    Unknown, // no such request
};

class RequestServer {
public:
    using Handler = std::function<RequestAnswer(const QString& name)>;

    // Claims the user's engine lock and listens in `directory` (the runtime
    // directory by default). Null with a message in *error when another server
    // of this user runs, or the socket cannot be made.
    static std::unique_ptr<RequestServer> listen(Handler handler, QString* error,
                                                 const QString& directory = QString());
    ~RequestServer();
    RequestServer(const RequestServer&) = delete;
    RequestServer& operator=(const RequestServer&) = delete;

    const QString& socketPath() const { return socketPath_; }

private:
    RequestServer(Handler handler, std::unique_ptr<EngineLock> lock, UniqueFd listener,
                  UniqueFd wake, QString socketPath);
    void run();
    void serveClient(int client);

    Handler handler_;
    std::unique_ptr<EngineLock> lock_;
    UniqueFd listener_;
    UniqueFd wake_; // eventfd that stops the thread
    QString socketPath_;
    std::thread thread_;
};

enum class SendResult {
    Sent,     // the server took the request
    Busy,     // the engine was busy and dropped the request
    Rejected, // the server answered with an error (unknown name, ...)
    NoServer, // nobody listens for this user
    Failed,   // the exchange broke off, or the directory or the server is not this user's
};

// The request name in one line a client sent (without its line feed): at most
// 128 bytes, printable ASCII without spaces once the white space around it is
// taken off; nullopt for anything else.
std::optional<QString> requestNameFromLine(QByteArrayView line);
// What the server's reply line (without its line feed) means.
SendResult sendResultFromReply(QByteArrayView reply);

// Sends one request name; *detail gets the server's reply or the failure.
SendResult sendRequest(const QString& name, QString* detail = nullptr,
                       const QString& directory = QString());

// True when a request server of this user holds its lock (never when the
// runtime directory is not private).
bool requestServerRunning(const QString& directory = QString());

} // namespace zendra::platform

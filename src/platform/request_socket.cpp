// Unix-domain socket server and client for engine requests.
#include "platform/request_socket.h"

#include "platform/paths.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zendra::platform {
namespace {

// Upper bound on the bytes of one request line. readLine stops once a line grows past it, and
// requestNameFromLine checks it again, so an overlong line is treated as malformed rather than cut
// short.
constexpr int kMaxRequestLength = 128;
// A client that says nothing holds the server only briefly; clients themselves
// wait longer for the answer, so a silent one ahead of them does no harm.
constexpr int kServerReadTimeoutMs = 500;
// Bounds each send and each receive of a client, including the wait for the reply. It is ten times
// the server's read timeout because the server serves clients one after another on a single
// thread, so a client queued behind a silent peer still gets its answer.
constexpr int kClientTimeoutMs = 5000;

// An empty directory stands for the default runtime directory. The privacy checks and both path
// builders go through here, so they agree on which folder they mean.
QString directoryOrDefault(const QString& directory) {
    return directory.isEmpty() ? runtimeDir() : directory;
}

// The memset supplies the terminating zero, because memcpy copies none. That is why the size check
// uses >=: a sun_path of N bytes admits encoded paths of at most N-1 bytes.
bool fillAddress(const QString& path, sockaddr_un& address) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return true;
}

void setTimeouts(int fd, int milliseconds) {
    // Splits milliseconds into seconds and microseconds, so 500 gives {0, 500000} and 5000 gives
    // {5, 0}. Once the time runs out, a stalled peer makes recv or send fail instead of blocking
    // the thread.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a send to a peer that has closed return an error instead of raising
        // SIGPIPE. Partial sends loop until done, EINTR is retried, and any other failure,
        // including a send timeout, returns false.
        const ssize_t n =
            ::send(fd, data.constData() + done, std::size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reads up to a line feed; false when the line is longer than `limit` or the
// peer stops sending first.
bool readLine(int fd, QByteArray& line, int limit) {
    line.clear();
    char c = 0;
    while (true) {
        // Reads one byte at a time, so nothing after the line feed is taken off the socket. End of
        // stream (n == 0) or a receive timeout returns false.
        const ssize_t n = ::recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        // The check comes before the append, so with limit 128 a line of 128 bytes followed by a
        // line feed is accepted, while a 129th byte returns false.
        if (line.size() >= limit)
            return false;
        line.append(c);
    }
}

// The runtime directory must be ours and closed to others: whoever else can
// write to it could hold the lock and answer in the engine's place.
bool directoryIsPrivate(const QString& directory, QString* error) {
    struct stat info {};
    // lstat rather than stat: a symbolic link standing in place of the directory is seen as "not a
    // folder" and refused instead of being followed.
    if (::lstat(QFile::encodeName(directory).constData(), &info) != 0) {
        *error = QStringLiteral("the runtime directory %1 cannot be used: %2; set XDG_RUNTIME_DIR "
                                "to a folder of yours with mode 0700")
                     .arg(directory, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Three conditions must hold: a real directory, owned by the effective uid, with no group or
    // other permission bits. For example, mode 0755 gives 0755 & 077 = 055 and is refused, while
    // 0700 passes.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = QStringLiteral("the runtime directory %1 is not private to this user (%2 of uid "
                                "%3, mode %4; it must be a folder of yours with mode 0700); "
                                "another user may have made it: remove it, or set "
                                "XDG_RUNTIME_DIR to a private folder")
                     .arg(directory, S_ISDIR(info.st_mode) ? QStringLiteral("a folder")
                                                           : QStringLiteral("not a folder"))
                     .arg(info.st_uid)
                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

// The uid of the process at the other end: the client, or the server that listened.
std::optional<uid_t> peerUid(int fd) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    // SO_PEERCRED reports the credentials the peer had when it connected or listened. On failure
    // this returns nullopt, which compares unequal to every uid, so callers refuse that peer as
    // well.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::nullopt;
    return peer.uid;
}

UniqueFd connectTo(const QString& path, int* error) {
    sockaddr_un address{};
    if (!fillAddress(path, address)) {
        *error = ENAMETOOLONG;
        return {};
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        *error = errno;
        return {};
    }
    // The timeouts are set before connecting, so the later send of the request and the wait for
    // the reply are both bounded by kClientTimeoutMs.
    setTimeouts(fd.get(), kClientTimeoutMs);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        *error = errno;
        // errno is kept for sendRequest, which tells ENOENT and ECONNREFUSED (no server) apart
        // from other failures.
        return {};
    }
    return fd;
}

} // namespace

std::optional<QString> requestNameFromLine(QByteArrayView line) {
    // The length is checked before trimming, so white space around the name counts toward the 128
    // bytes. Trimming also removes a trailing '\r' that readLine leaves in the line, so "sync\r"
    // yields "sync".
    if (line.size() > kMaxRequestLength)
        return std::nullopt;
    const QByteArrayView name = line.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    for (char c : name) {
        // This range rejects spaces, control bytes and every byte at or above 0x80: with signed
        // char such bytes are negative and fail the first test, with unsigned char they fail the
        // second.
        if (c < 0x21 || c > 0x7E)
            return std::nullopt;
    }
    return QString::fromLatin1(name);
}

SendResult sendResultFromReply(QByteArrayView reply) {
    // Only exact matches count: "OK " or "ok" falls through to Rejected, as does any "ERR ..."
    // line.
    if (reply == "OK")
        return SendResult::Sent;
    return reply == "BUSY" ? SendResult::Busy : SendResult::Rejected;
}

QString requestSocketPath(const QString& directory) {
    return directoryOrDefault(directory) + QStringLiteral("/zendra-engine.sock");
}

QString requestLockPath(const QString& directory) {
    return directoryOrDefault(directory) + QStringLiteral("/zendra-engine.lock");
}

std::unique_ptr<EngineLock> EngineLock::claim(QString* error, const QString& directory) {
    QString ignored;
    // With a null error pointer, messages go to a local string that is thrown away, so the code
    // below can assign the message unconditionally.
    QString& message = error ? *error : ignored;
    if (!directoryIsPrivate(directoryOrDefault(directory), &message))
        return nullptr;
    const QString lockPath = requestLockPath(directory);
    // O_NOFOLLOW refuses a symbolic link at the lock path, and O_CREAT makes the file on first
    // use. Nothing here removes the file, so its presence proves nothing; only the flock on it
    // counts.
    UniqueFd lock(::open(QFile::encodeName(lockPath).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid()) {
        message = QStringLiteral("cannot open the lock file %1: %2")
                      .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // LOCK_NB fails at once instead of waiting. The lock lasts while the descriptor stays open
    // inside the returned EngineLock, and the kernel drops it when the process ends, so a crashed
    // engine leaves no lock behind.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        message = QStringLiteral("another engine of this user is already running "
                                 "(it holds %1); stop it first")
                      .arg(lockPath);
        return nullptr;
    }
    return std::unique_ptr<EngineLock>(new EngineLock(std::move(lock)));
}

std::unique_ptr<RequestServer> RequestServer::listen(Handler handler, QString* error,
                                                     const QString& directory) {
    QString ignored;
    QString& message = error ? *error : ignored;
    const QString dir = directoryOrDefault(directory);
    if (!directoryIsPrivate(dir, &message))
        return nullptr;

    // The lock is taken before the socket file is touched. Only the lock holder unlinks and
    // recreates the socket, so two servers cannot delete each other's socket.
    std::unique_ptr<EngineLock> lock = EngineLock::claim(&message, dir);
    if (!lock)
        return nullptr;

    // We hold the lock, so a socket file left behind is stale.
    const QString socketPath = requestSocketPath(dir);
    // The process id makes the temporary name distinct, for example zendra-engine.sock.4242 beside
    // zendra-engine.sock.
    const QString tempPath = socketPath + QStringLiteral(".%1").arg(::getpid());
    ::unlink(QFile::encodeName(socketPath).constData());
    ::unlink(QFile::encodeName(tempPath).constData());

    sockaddr_un address{};
    // The temporary path is longer than the final one, so passing this length check covers
    // socketPath as well.
    if (!fillAddress(tempPath, address)) {
        message = QStringLiteral("the socket path %1 is too long").arg(socketPath);
        return nullptr;
    }
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const QByteArray tempName = QFile::encodeName(tempPath);
    // Bound under a temporary name and renamed once it is 0600, so the socket
    // is never reachable with looser permissions.
    if (!listener.valid() || !wake.valid() ||
        ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(tempName.constData(), 0600) != 0 || ::listen(listener.get(), 16) != 0 ||
        ::rename(tempName.constData(), QFile::encodeName(socketPath).constData()) != 0) {
        // The || chain stops at the first failing call, so errno names that call. The temporary
        // file is unlinked whether or not bind got as far as creating it.
        message = QStringLiteral("cannot listen on %1: %2")
                      .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(tempName.constData());
        return nullptr;
    }
    return std::unique_ptr<RequestServer>(new RequestServer(
        std::move(handler), std::move(lock), std::move(listener), std::move(wake), socketPath));
}

RequestServer::RequestServer(Handler handler, std::unique_ptr<EngineLock> lock, UniqueFd listener,
                             UniqueFd wake, QString socketPath)
    : handler_(std::move(handler)), lock_(std::move(lock)), listener_(std::move(listener)),
      wake_(std::move(wake)), socketPath_(std::move(socketPath)) {
    // The thread starts last, once handler_, listener_ and wake_ are set, because run() reads them
    // at once.
    thread_ = std::thread([this] { run(); });
}

RequestServer::~RequestServer() {
    const std::uint64_t one = 1;
    // Writing 1 makes the eventfd readable, which wakes poll in run() and ends its loop.
    [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof(one));
    // The join happens inside the destructor body, before any member is destroyed, so run() never
    // uses a handler or descriptor that is already gone.
    if (thread_.joinable())
        thread_.join();
    ::unlink(QFile::encodeName(socketPath_).constData());
    // The lock goes with lock_.
}

void RequestServer::run() {
    while (true) {
        pollfd fds[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // A timeout of -1 makes poll wait without limit; only a connection or the wake event
        // returns it.
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qWarning("request socket: poll failed: %s", std::strerror(errno));
            return;
        }
        // The wake event is checked first: once the destructor has signalled it, pending
        // connections are no longer accepted. Any event on it, including an error, ends the
        // thread.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            UniqueFd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            // Clients are served one at a time on this thread, so a slow client delays the next. A
            // failed accept is skipped and the loop polls again.
            if (client.valid())
                serveClient(client.get());
        }
    }
}

void RequestServer::serveClient(int client) {
    const std::optional<uid_t> peer = peerUid(client);
    // A nullopt peer compares unequal to geteuid() and is refused too; the log then shows -1 as
    // its uid.
    if (peer != ::geteuid()) {
        qWarning("request socket: refused a request from uid %d", peer ? int(*peer) : -1);
        // Take the request off the socket first: closing it unread would reset the
        // connection and the peer might never see the refusal.
        setTimeouts(client, kServerReadTimeoutMs);
        QByteArray ignored;
        readLine(client, ignored, kMaxRequestLength);
        writeAll(client, "ERR not allowed\n");
        return;
    }
    // This bounds the read, so a client that connects and says nothing holds the thread for at
    // most 500 ms.
    setTimeouts(client, kServerReadTimeoutMs);
    QByteArray line;
    const std::optional<QString> name =
        readLine(client, line, kMaxRequestLength) ? requestNameFromLine(line) : std::nullopt;
    if (!name) {
        qWarning("request socket: malformed request ignored");
        writeAll(client, "ERR malformed request\n");
        return;
    }
    // When no handler is set, every request counts as Unknown. Unknown breaks out of the switch to
    // the shared error reply below it.
    switch (handler_ ? handler_(*name) : RequestAnswer::Unknown) {
    case RequestAnswer::Taken:
        writeAll(client, "OK\n");
        return;
    case RequestAnswer::Dropped:
        writeAll(client, "BUSY\n");
        return;
    case RequestAnswer::Unknown:
        break;
    }
    qWarning("request socket: unknown request '%s' ignored", qPrintable(*name));
    writeAll(client, "ERR unknown request\n");
}

SendResult sendRequest(const QString& name, QString* detail, const QString& directory) {
    QString ignored;
    QString& message = detail ? *detail : ignored;
    // Checked before connecting, so a socket in a folder other users can write to is never
    // contacted at all.
    if (!directoryIsPrivate(directoryOrDefault(directory), &message))
        return SendResult::Failed;
    const QString path = requestSocketPath(directory);
    int error = 0;
    UniqueFd fd = connectTo(path, &error);
    if (!fd.valid()) {
        message = QString::fromLocal8Bit(std::strerror(error));
        // ENOENT means no socket file exists, and ECONNREFUSED means a file was left with nobody
        // listening; both mean no server. Any other error, such as a timeout or a path that is too
        // long, is Failed.
        return (error == ENOENT || error == ECONNREFUSED) ? SendResult::NoServer
                                                          : SendResult::Failed;
    }
    // Only our own engine may answer; the request itself is not sent to anyone else.
    const std::optional<uid_t> server = peerUid(fd.get());
    if (server != ::geteuid()) {
        message = QStringLiteral("%1 is served by uid %2, not by this user; nothing was sent")
                      .arg(path)
                      .arg(server ? qint64(*server) : -1);
        return SendResult::Failed;
    }
    // The name is not checked on this side; the server applies requestNameFromLine and answers
    // "ERR malformed request" to an invalid one.
    if (!writeAll(fd.get(), name.toUtf8() + '\n')) {
        message = QStringLiteral("the request could not be sent");
        return SendResult::Failed;
    }
    QByteArray reply;
    // A reply longer than 256 bytes counts the same as no reply.
    if (!readLine(fd.get(), reply, 256)) {
        message = QStringLiteral("no answer from the engine");
        return SendResult::Failed;
    }
    // *detail receives the reply text for Busy and Rejected answers as well, so the caller can
    // show the server's error.
    message = QString::fromUtf8(reply);
    return sendResultFromReply(reply);
}

bool requestServerRunning(const QString& directory) {
    // A lock in a folder others can use says nothing about our engine.
    QString ignored;
    if (!directoryIsPrivate(directoryOrDefault(directory), &ignored))
        return false;
    // The lock file is opened read-only and without O_CREAT, so a missing file just means no
    // server and no file is created.
    UniqueFd lock(::open(QFile::encodeName(requestLockPath(directory)).constData(),
                         O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!lock.valid())
        return false;
    // The shared lock can be taken only when nobody holds the exclusive lock. EWOULDBLOCK means
    // somebody does; any other error counts as not running.
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) == 0)
        return false; // nobody holds it
    return errno == EWOULDBLOCK;
}

} // namespace zendra::platform

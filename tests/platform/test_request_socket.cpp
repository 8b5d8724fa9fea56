// The request socket: permissions, one server per user, stale socket files,
// peer credentials on both ends, runtime folders that are not private, and
// malformed or unknown requests.
#include "platform/paths.h"
#include "platform/request_socket.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zendra;
using platform::SendResult;

namespace {

// The spare account the attacks run as.
constexpr uid_t kOtherUid = 65534;

// Each test gets its own TestEnvironment. received_ is touched only under mutex_, both by the
// handler and by received().
class RequestSocket : public ::testing::Test {
protected:
    std::unique_ptr<platform::RequestServer> listen(QString* error = nullptr) {
        // The handler's answers map to what sendRequest reports: a name without the ZENDRA prefix
        // gives Unknown (Rejected, "ERR unknown request"), one containing Busy gives Dropped
        // (Busy), and any other gives Taken (Sent).
        return platform::RequestServer::listen(
            [this](const QString& name) {
                std::lock_guard lock(mutex_);
                received_ << name;
                if (!name.startsWith(QLatin1String("ZENDRA")))
                    return platform::RequestAnswer::Unknown;
                return name.contains(QLatin1String("Busy")) ? platform::RequestAnswer::Dropped
                                                            : platform::RequestAnswer::Taken;
            },
            error);
    }
    QStringList received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    // Connects, sends raw bytes and returns the reply line.
    QByteArray exchangeRaw(const QByteArray& bytes, bool hangUp = true) {
        // A raw socket skips sendRequest, so byte strings that sendRequest would never send can be
        // tried.
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::requestSocketPath(QString()));
        // The address is zero-filled, so the byte after the copied path ends it.
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return "connect failed";
        ::send(fd.get(), bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
        // Shutting down the write side tells the server no more bytes will come. That lets a
        // request without a line end be answered instead of waited on.
        if (hangUp)
            ::shutdown(fd.get(), SHUT_WR);
        char reply[128] = {};
        // A single recv of at most 127 bytes is read. trimmed drops the line end, so "ERR
        // malformed request\n" compares equal. No reply gives empty bytes.
        const ssize_t n = ::recv(fd.get(), reply, sizeof(reply) - 1, 0);
        return n > 0 ? QByteArray(reply, n).trimmed() : QByteArray();
    }

    test::TestEnvironment environment;
    std::mutex mutex_;
    QStringList received_;
};

TEST_F(RequestSocket, RequestsReachTheHandler) {
    // With no server, requestServerRunning is false and sendRequest reports NoServer, not Failed.
    EXPECT_FALSE(platform::requestServerRunning());
    QString detail;
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail),
              SendResult::NoServer);

    auto server = listen();
    ASSERT_TRUE(server);
    EXPECT_TRUE(platform::requestServerRunning());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(server->socketPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Only the owner may open the socket, since connecting to a Unix socket needs write permission
    // on its file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail),
              SendResult::Sent);
    EXPECT_EQ(platform::sendRequest(QStringLiteral("Nonsense"), &detail), SendResult::Rejected);
    EXPECT_EQ(detail, QStringLiteral("ERR unknown request"));
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRABusy_Event"), &detail), SendResult::Busy);
    // The handler sees the unknown name too: the rejection is the handler's answer, not a filter
    // placed before it.
    EXPECT_EQ(received(), QStringList({"ZENDRAStartUpload_Event", "Nonsense", "ZENDRABusy_Event"}));

    const QString path = server->socketPath();
    // Destroying the server removes its socket file, and requestServerRunning follows.
    server.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(platform::requestServerRunning());
}

TEST_F(RequestSocket, SecondServerOfTheSameUserIsRefused) {
    auto first = listen();
    ASSERT_TRUE(first);
    QString error;
    // The second listen fails while the first keeps serving, and its error says another engine is
    // running.
    EXPECT_FALSE(listen(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("another engine"))) << error.toStdString();
    // The first one still serves.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAUploadPSWD_Event")), SendResult::Sent);
}

TEST_F(RequestSocket, StaleSocketFileIsReplaced) {
    // A socket file left by an engine that died: bound, never removed.
    {
        // The socket is bound but never listens, and its descriptor closes at the end of the
        // block, leaving only the file on disk.
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::requestSocketPath(QString()));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    // Connecting to the leftover file fails, so it reads as no server. listen must then replace
    // the file rather than refuse.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event")),
              SendResult::NoServer);
    QString error;
    auto server = listen(&error);
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event")), SendResult::Sent);
}

TEST_F(RequestSocket, MalformedRequestsAreAnsweredAndIgnored) {
    auto server = listen();
    ASSERT_TRUE(server);
    // The cases: a 500-byte line, control and non-ASCII bytes, an empty line, and a request with
    // no newline before the hang-up.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {QByteArray(500, 'A') + "\n", "ERR malformed request"},
        {"ZENDRA\x01\xff\n", "ERR malformed request"},
        {"\n", "ERR malformed request"},
        {"ZENDRAStartUpload_Event", "ERR malformed request"}, // no line end
    };
    for (const auto& [bytes, reply] : cases)
        EXPECT_EQ(exchangeRaw(bytes), reply);
    // None of the malformed requests reached the handler.
    EXPECT_TRUE(received().isEmpty());

    // A client that connects and says nothing holds the server only briefly.
    platform::UniqueFd silent(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(server->socketPath());
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAClearPLU_Event")), SendResult::Sent);
    EXPECT_EQ(received(), QStringList({"ZENDRAClearPLU_Event"}));
}

TEST_F(RequestSocket, OtherUsersAreRefused) {
    // Switching to another account needs root; otherwise the test is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    auto server = listen();
    ASSERT_TRUE(server);
    // Open the way for the other user, so that only the peer check stands.
    ::chmod(QFile::encodeName(environment.root()).constData(), 0755);
    ::chmod(QFile::encodeName(environment.runtimeDir()).constData(), 0755);
    ::chmod(QFile::encodeName(server->socketPath()).constData(), 0666);

    const pid_t child = ::fork();
    if (child == 0) {
        // setgid must come before setuid, because once the uid is dropped the process can no
        // longer change its group. Exit 3 means the switch failed, 0 means the server answered
        // "ERR not allowed", and 1 means any other reply.
        if (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0)
            ::_exit(3);
        ::_exit(exchangeRaw("ZENDRAStartUpload_Event\n") == "ERR not allowed" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The refused peer's request never reached the handler.
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(RequestSocket, ServerOfAnotherUserIsNotTrusted) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Another user's process listens on our socket name and takes anything.
    const QByteArray path = QFile::encodeName(platform::requestSocketPath(QString()));
    int ready[2];
    // The pipe makes the parent wait until the child is listening; without it, sendRequest could
    // connect too early and get NoServer.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        // Bound while still root (the folder is ours), listening as the other
        // user: a client sees the credentials of listen().
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0 || ::listen(fd.get(), 1) != 0)
            ::_exit(3);
        // One byte on the pipe tells the parent the socket is ready.
        [[maybe_unused]] const ssize_t said = ::write(ready[1], "r", 1);
        platform::UniqueFd client(::accept(fd.get(), nullptr, nullptr));
        ::usleep(200000);
        char c = 0;
        // After 200 ms, a non-blocking recv checks whether the client sent anything. Hearing even
        // one byte makes the child exit with 1.
        const bool heard = ::recv(client.get(), &c, 1, MSG_DONTWAIT) == 1;
        // The child answers OK anyway, so a client that sent first and trusted the reply would
        // report Sent.
        [[maybe_unused]] const ssize_t sent = ::send(client.get(), "OK\n", 3, MSG_NOSIGNAL);
        ::_exit(heard ? 1 : 0);
    }
    ::close(ready[1]);
    char c = 0;
    // A read of 0 here means the child exited before it signalled, for example with code 3.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    QString detail;
    // sendRequest must check whose process is listening before it writes the request, and it
    // reports Failed with that uid in the detail.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail),
              SendResult::Failed);
    EXPECT_TRUE(detail.contains(QStringLiteral("served by uid %1").arg(kOtherUid)))
        << detail.toStdString();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the request reached the other user's process";
}

TEST_F(RequestSocket, RuntimeDirectoryOpenToOthersIsRefused) {
    ::chmod(QFile::encodeName(environment.runtimeDir()).constData(), 0777);
    QString error;
    EXPECT_FALSE(listen(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("not private"))) << error.toStdString();
}

TEST_F(RequestSocket, RuntimeDirectoryNotPrivateIsRefusedEverywhere) {
    const QString run = environment.runtimeDir();
    const QString privateDir = environment.root() + QStringLiteral("/private");
    ASSERT_EQ(::mkdir(QFile::encodeName(privateDir).constData(), 0700), 0);
    // setMode returns a closure holding run by reference and the mode by value, so each case sets
    // its own mode when prepare runs.
    const auto setMode = [&](mode_t mode) {
        return [&run, mode] { ::chmod(QFile::encodeName(run).constData(), mode); };
    };
    const struct {
        const char* what;
        std::function<void()> prepare;
        const char* says;
    } cases[] = {
        {"group may read", setMode(0750), "not private"},
        {"others may pass", setMode(0701), "not private"},
        {"link to a private folder",
         [&] {
             QDir(run).removeRecursively();
             QFile::link(privateDir, run);
         },
         "not a folder"},
        {"missing", [&] { QFile::remove(run); }, "cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        QString error;
        EXPECT_FALSE(listen(&error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
        // Every error names XDG_RUNTIME_DIR, the setting that decides which folder is used.
        EXPECT_TRUE(error.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << error.toStdString();
        // EngineLock::claim and sendRequest make the same folder check and report the same reason
        // as listen.
        EXPECT_FALSE(platform::EngineLock::claim(&error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
        EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &error),
                  SendResult::Failed);
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.says))) << error.toStdString();
    }
}

TEST_F(RequestSocket, LockHeldInAFolderOpenToOthersIsNotARunningServer) {
    // Holding EngineLock alone counts as a running server, even with no socket. Once the folder is
    // open to others it no longer counts.
    auto lock = platform::EngineLock::claim(nullptr);
    ASSERT_TRUE(lock);
    EXPECT_TRUE(platform::requestServerRunning());
    ::chmod(QFile::encodeName(environment.runtimeDir()).constData(), 0777);
    EXPECT_FALSE(platform::requestServerRunning());
}

TEST(RuntimeFolder, WithoutTheVariableAnOwnerOnlyFolderIsMade) {
    test::TestEnvironment environment;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // With XDG_RUNTIME_DIR unset, runtimeDir falls back to TMPDIR. TMPDIR is pointed at the test
    // root and restored afterwards.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(environment.root()));
    // A umask of 022 would give a plain mkdir 0755, so the 0700 expected below shows that
    // runtimeDir sets the mode itself.
    const mode_t oldMask = ::umask(022);
    const QString dir = platform::runtimeDir();
    ::umask(oldMask);
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
    // The fallback folder is named zendra-runtime- followed by the real uid.
    EXPECT_EQ(dir, environment.root() + QStringLiteral("/zendra-runtime-%1").arg(::getuid()));
    struct stat info {};
    // lstat is used so that a link in the folder's place would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace

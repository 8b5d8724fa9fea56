// The request socket: permissions, one server per user, stale socket files,
// peer credentials, and malformed or unknown requests.
#include "platform/request_socket.h"
#include "support/environment.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zendra;
using platform::SendResult;

namespace {

class RequestSocket : public ::testing::Test {
protected:
    std::unique_ptr<platform::RequestServer> listen(QString* error = nullptr) {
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
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::requestSocketPath(QString()));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return "connect failed";
        ::send(fd.get(), bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
        if (hangUp)
            ::shutdown(fd.get(), SHUT_WR);
        char reply[128] = {};
        const ssize_t n = ::recv(fd.get(), reply, sizeof(reply) - 1, 0);
        return n > 0 ? QByteArray(reply, n).trimmed() : QByteArray();
    }

    test::TestEnvironment environment;
    std::mutex mutex_;
    QStringList received_;
};

TEST_F(RequestSocket, RequestsReachTheHandler) {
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
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail),
              SendResult::Sent);
    EXPECT_EQ(platform::sendRequest(QStringLiteral("Nonsense"), &detail), SendResult::Rejected);
    EXPECT_EQ(detail, QStringLiteral("ERR unknown request"));
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRABusy_Event"), &detail), SendResult::Busy);
    EXPECT_EQ(received(), QStringList({"ZENDRAStartUpload_Event", "Nonsense", "ZENDRABusy_Event"}));

    const QString path = server->socketPath();
    server.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(platform::requestServerRunning());
}

TEST_F(RequestSocket, SecondServerOfTheSameUserIsRefused) {
    auto first = listen();
    ASSERT_TRUE(first);
    QString error;
    EXPECT_FALSE(listen(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("another engine"))) << error.toStdString();
    // The first one still serves.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAUploadPSWD_Event")), SendResult::Sent);
}

TEST_F(RequestSocket, StaleSocketFileIsReplaced) {
    // A socket file left by an engine that died: bound, never removed.
    {
        platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(platform::requestSocketPath(QString()));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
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
    const std::pair<QByteArray, QByteArray> cases[] = {
        {QByteArray(500, 'A') + "\n", "ERR malformed request"},
        {"ZENDRA\x01\xff\n", "ERR malformed request"},
        {"\n", "ERR malformed request"},
        {"ZENDRAStartUpload_Event", "ERR malformed request"}, // no line end
    };
    for (const auto& [bytes, reply] : cases)
        EXPECT_EQ(exchangeRaw(bytes), reply);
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
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QString detail;
        const SendResult result =
            platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail);
        ::_exit(result == SendResult::Rejected && detail == QLatin1String("ERR not allowed") ? 0
                                                                                             : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(RequestSocket, RuntimeDirectoryOpenToOthersIsRefused) {
    ::chmod(QFile::encodeName(environment.runtimeDir()).constData(), 0777);
    QString error;
    EXPECT_FALSE(listen(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("not private"))) << error.toStdString();
}

} // namespace

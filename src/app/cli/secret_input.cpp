// Passwords from files, the environment and the terminal; see secret_input.h.
#include "app/cli/secret_input.h"

#include "platform/unique_fd.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zendra::cli {
namespace {

constexpr qsizetype kMaxSecretLength = 4096;

// Turns the terminal's echo off for its lifetime; the line end is still
// echoed so that the next output starts on a line of its own.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= tcflag_t(~ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_)
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

QString firstLine(const QByteArray& bytes) {
    qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        end = bytes.size();
    if (end > 0 && bytes.at(end - 1) == '\r')
        --end;
    return QString::fromUtf8(bytes.left(end));
}

} // namespace

std::optional<QString> readSecretFile(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come;
    // the type is checked on the open file before anything is read.
    platform::UniqueFd fd(
        ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        *error = QStringLiteral("cannot read the password file %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    // Checked on the open file, so that it cannot be swapped after the check.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = QStringLiteral("the password file %1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        *error = QStringLiteral("the password file %1 may be read or changed by other users; "
                                "make it yours with mode 600")
                     .arg(path);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[512];
    while (bytes.size() <= kMaxSecretLength) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = QStringLiteral("cannot read the password file %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return firstLine(bytes);
}

std::optional<QString> secretFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::optional<QString> promptSecret(QTextStream& out, const QString& prompt) {
    // Echo goes off before the prompt shows: an answer typed at once is
    // neither echoed nor flushed away.
    const EchoOff quiet(STDIN_FILENO);
    out << prompt;
    out.flush();
    // Read byte by byte: nothing after the line may be taken from the input.
    QByteArray line;
    while (line.size() <= kMaxSecretLength) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        line.append(c);
    }
    return firstLine(line);
}

std::optional<QString> secretFromEnvironmentOrTerminal(const char* variable, QTextStream& out,
                                                       const QString& prompt) {
    if (std::optional<QString> value = secretFromEnvironment(variable))
        return value;
    if (!standardInputIsTerminal())
        return std::nullopt;
    return promptSecret(out, prompt);
}

} // namespace zendra::cli

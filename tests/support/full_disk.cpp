// Full file systems for tests; see full_disk.h.
#include "support/full_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendra::test {

SmallFileSystem::SmallFileSystem(const QString& folder, qint64 bytes) : folder_(folder) {
    // Without root the mount is not tried: skipReason_ is set and mounted() stays false.
    if (::geteuid() != 0) {
        skipReason_ = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    QDir().mkpath(folder);
    // e.g. the default of 65536 bytes gives "size=65536,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        skipReason_ = QStringLiteral("a tmpfs cannot be mounted here: %1").arg(qt_error_string());
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH unmounts lazily, so the unmount still goes through while files on it are open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallFileSystem::fill() {
    const QByteArray name = QFile::encodeName(folder_ + QStringLiteral("/.filler"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // If the filler file cannot be opened, nothing is filled.
    if (fd < 0)
        return;
    const QByteArray block(4096, 'f');
    // Writes whole 4096-byte blocks until a write fails or writes nothing, then single bytes to
    // use up the remainder smaller than a block.
    while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
    }
    // The last partial block.
    while (::write(fd, block.constData(), 1) > 0) {
    }
    ::close(fd);
}

int runWithFileSizeLimit(qint64 limit, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        // Exit code 125 means the limit could not be set; the limit applies only in the child.
        if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
            ::_exit(125);
        ::_exit(body());
    }
    if (child < 0)
        return -1;
    int status = 0;
    // Retries only when interrupted by a signal.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives -1, like a failed fork.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace zendra::test

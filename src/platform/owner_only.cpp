// Owner-only files and folders; see owner_only.h.
#include "platform/owner_only.h"

#include "platform/paths.h"
#include "platform/unique_fd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendra::platform {

void tightenToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return;
    if (!(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) == 0)
        return;
    const mode_t tight = info.st_mode & 07700;
    int changed = -1;
    if (S_ISDIR(info.st_mode)) {
        // Changed through the open folder, so that a name swapped for a link in
        // the meantime is not followed.
        UniqueFd fd(
            ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        changed = fd.valid() ? ::fchmod(fd.get(), tight) : -1;
    } else {
        // Never opened: closing any descriptor of a file drops every POSIX lock
        // this process holds on it, SQLite's among them. The file was seen as a
        // regular file of ours, in a folder of ours.
        changed = ::chmod(name.constData(), tight);
    }
    if (changed != 0) {
        qWarning("%s is open to other users (mode %04o) and cannot be closed to them: %s",
                 name.constData(), unsigned(info.st_mode & 07777), std::strerror(errno));
        return;
    }
    qInfo("%s was open to other users (mode %04o); it is now %04o", name.constData(),
          unsigned(info.st_mode & 07777), unsigned(tight));
}

bool ensureOwnerOnlyDir(const QString& path) {
    if (!ensureDir(path))
        return false;
    tightenToOwner(path);
    return true;
}

bool ensureOwnerOnlyFile(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    UniqueFd fd(
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid())
        return true;
    if (errno == EEXIST) {
        tightenToOwner(path);
        return true;
    }
    if (error)
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace zendra::platform

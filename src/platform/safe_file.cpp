// Files written by rename from a private temporary file; see safe_file.h.
#include "platform/safe_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendra::platform {
namespace {

QString systemError(const QString& path, int code) {
    return QStringLiteral("%1: %2").arg(path, qt_error_string(code));
}

QString linkRefusal(const QString& path) {
    return QStringLiteral("%1 is a symbolic link; files are never written or read through links")
        .arg(path);
}

// Why an existing entry may not be written or read as a file; empty when it may.
QString refusal(const QString& path, const struct stat& info) {
    if (S_ISLNK(info.st_mode))
        return linkRefusal(path);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is a folder, not a file").arg(path);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file (a FIFO, socket or device) and is refused")
            .arg(path);
    return {};
}

int openFolder(const QString& folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

SafeFileWriter::SafeFileWriter(const QString& path, mode_t mode) : path_(path) {
    const QFileInfo info(path);
    name_ = QFile::encodeName(info.fileName());
    if (name_.isEmpty() || name_ == "." || name_ == "..") {
        error_ = QStringLiteral("%1: not a file name").arg(path);
        return;
    }
    folder_.reset(openFolder(info.path()));
    if (!folder_.valid()) {
        error_ = systemError(info.path(), errno);
        return;
    }
    struct stat existing {};
    bool keepMode = false;
    if (::fstatat(folder_.get(), name_.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        error_ = refusal(path, existing);
        if (!error_.isEmpty())
            return;
        // As an editor does: a file of our own keeps its mode when it is replaced.
        keepMode = existing.st_uid == ::geteuid();
    } else if (errno != ENOENT) {
        error_ = systemError(path, errno);
        return;
    }
    // A leading dot keeps the half-written file out of every folder listing that
    // looks for work (the exchange directory's watcher skips such names).
    const QByteArray stem = QFile::encodeName(info.fileName().left(40));
    for (int attempt = 0; attempt < 100 && !file_.valid(); ++attempt) {
        tempName_ = '.' + stem + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
        file_.reset(::openat(folder_.get(), tempName_.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file_.valid() && errno != EEXIST) {
            error_ = systemError(path, errno);
            tempName_.clear();
            return;
        }
    }
    if (!file_.valid()) {
        error_ = QStringLiteral("%1: no free temporary name in its folder").arg(path);
        tempName_.clear();
        return;
    }
    if (keepMode && ::fchmod(file_.get(), existing.st_mode & 07777) != 0)
        fail(systemError(path, errno));
}

SafeFileWriter::~SafeFileWriter() {
    discard();
}

bool SafeFileWriter::write(QByteArrayView bytes) {
    if (!file_.valid())
        return false;
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(file_.get(), data, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(systemError(path_, n < 0 ? errno : ENOSPC));
        data += n;
        left -= n;
    }
    return true;
}

bool SafeFileWriter::commit() {
    if (!file_.valid())
        return false;
    if (::fsync(file_.get()) != 0)
        return fail(systemError(path_, errno));
    if (!file_.reset())
        return fail(systemError(path_, errno));
    // Checked again: a link planted while we wrote is refused as well. The rename
    // would only replace the link itself, never its target, but the user should
    // hear that somebody tampers with the folder.
    struct stat existing {};
    if (::fstatat(folder_.get(), name_.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const QString refused = refusal(path_, existing); !refused.isEmpty())
            return fail(refused);
    }
    if (::renameat(folder_.get(), tempName_.constData(), folder_.get(), name_.constData()) != 0)
        return fail(systemError(path_, errno));
    tempName_.clear();
    // The new name is durable once the folder is synced; some file systems cannot
    // sync a folder, and the file itself is already on disk.
    (void)::fsync(folder_.get());
    return true;
}

bool SafeFileWriter::fail(const QString& error) {
    error_ = error;
    discard();
    return false;
}

void SafeFileWriter::discard() {
    file_.reset();
    if (!tempName_.isEmpty() && folder_.valid())
        (void)::unlinkat(folder_.get(), tempName_.constData(), 0);
    tempName_.clear();
}

bool writeFileSafely(const QString& path, QByteArrayView bytes, QString* error, mode_t mode) {
    SafeFileWriter writer(path, mode);
    if (writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

namespace {

// Looked at before it is opened: opening a device can already do something.
// The open itself follows no link and does not wait on a FIFO, and the open
// file is checked again, as it cannot be swapped any more.
UniqueFd openChecked(const QString& path, int flags, mode_t mode, QString* error, bool* missing) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        if (const QString refused = refusal(path, info); !refused.isEmpty()) {
            *error = refused;
            return {};
        }
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        if (missing)
            *missing = errno == ENOENT;
        *error = systemError(path, errno);
        return {};
    }
    UniqueFd fd(::open(name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd.valid()) {
        const int code = errno;
        if (missing)
            *missing = code == ENOENT;
        *error = code == ELOOP ? linkRefusal(path) : systemError(path, code);
        return {};
    }
    if (::fstat(fd.get(), &info) != 0) {
        *error = systemError(path, errno);
        return {};
    }
    if (const QString refused = refusal(path, info); !refused.isEmpty()) {
        *error = refused;
        return {};
    }
    (void)::fcntl(fd.get(), F_SETFL, flags & O_APPEND);
    return fd;
}

} // namespace

UniqueFd openForAppending(const QString& path, mode_t mode, QString* error) {
    return openChecked(path, O_WRONLY | O_APPEND | O_CREAT, mode, error, nullptr);
}

UniqueFd openRegularFile(const QString& path, QString* error, bool* missing) {
    if (missing)
        *missing = false;
    return openChecked(path, O_RDONLY, 0, error, missing);
}

bool readAll(int fd, qint64 limit, QByteArray* bytes, QString* error) {
    bytes->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = qt_error_string(errno);
            bytes->clear();
            return false;
        }
        if (n == 0)
            return true;
        if (bytes->size() + n > limit) {
            *error = QStringLiteral("file larger than %1 bytes").arg(limit);
            bytes->clear();
            return false;
        }
        bytes->append(buffer, n);
    }
}

} // namespace zendra::platform

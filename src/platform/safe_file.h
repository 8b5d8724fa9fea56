// Writing and opening files in folders that other users may write to (shared
// report folders, branch export folders, the exchange directory). A file is
// never written through a symbolic link: a new content goes into a temporary
// file of our own in the same folder (created exclusively, links not followed)
// and is renamed over the name only when every write and the fsync succeeded,
// so a full disk or any other failure leaves the old file as it was. A name
// that is a link, a FIFO, a device or a folder is refused with a message.
//
// Threads: any; each object belongs to one thread.
#pragma once

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace zendra::platform {

// What the user's umask leaves of read and write for everyone: the mode of an
// ordinary document.
inline constexpr mode_t kSharedFileMode = 0666;
// For files that hold secrets.
inline constexpr mode_t kPrivateFileMode = 0600;

class SafeFileWriter {
public:
    // Creates the temporary file beside `path`. A new file gets `mode` (less the
    // umask); replacing a file of our own keeps that file's mode. Check isOpen().
    explicit SafeFileWriter(const QString& path, mode_t mode = kSharedFileMode);
    // Removes the temporary file unless commit() succeeded; the old file stays.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    bool isOpen() const { return file_.valid(); }
    // Appends the bytes; false (and every later call false) when they could not
    // all be written.
    bool write(QByteArrayView bytes);
    // Syncs the file to disk and renames it over the name. False when anything
    // failed; the old file is then untouched and the temporary file is gone.
    bool commit();

    const QString& fileName() const { return path_; }
    // Why the last step failed, with the file's name.
    const QString& errorString() const { return error_; }

private:
    bool fail(const QString& error);
    void discard();

    QString path_;
    QByteArray name_;     // the name within the folder
    QByteArray tempName_; // the temporary file within the folder
    UniqueFd folder_;
    UniqueFd file_;
    QString error_;
};

// Writes the whole file as SafeFileWriter does; false and *error when it failed.
bool writeFileSafely(const QString& path, QByteArrayView bytes, QString* error,
                     mode_t mode = kSharedFileMode);

// Opens a log file for appending, created with `mode` (less the umask) when
// missing. Refused when the name is a link or not a regular file.
UniqueFd openForAppending(const QString& path, mode_t mode, QString* error);

// Opens an existing regular file for reading, without following a link and
// without waiting on a FIFO; anything else is refused with *error. *missing
// tells a name that no longer exists from a refused one.
UniqueFd openRegularFile(const QString& path, QString* error, bool* missing = nullptr);

// Reads an open file to its end; false and *error on a read error or when it
// holds more than `limit` bytes.
bool readAll(int fd, qint64 limit, QByteArray* bytes, QString* error);

} // namespace zendra::platform

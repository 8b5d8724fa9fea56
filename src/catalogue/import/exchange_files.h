// The exchange directory as the import sees it: which files wait there, reading
// one whole, removing a consumed file, and moving a failed one into the "failed"
// folder with a note beside it. Only the directory itself is looked at, never
// its subfolders, so a failed file no longer counts as waiting.
//
// Threads: plain file-system calls; any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zendra::catalogue::import {

inline constexpr const char* kFailedFolder = "failed";
inline constexpr const char* kBranchFileMask = "*.fx";
// Larger files are not exchange files; they are refused unread.
inline constexpr qint64 kMaximumFileSize = 256LL * 1024 * 1024;

// Entries of `directory` other than folders whose names match `mask` (without
// regard to case) and do not begin with ".", sorted by name. Links, FIFOs and
// devices are among them: readWholeFile() refuses them.
QStringList waitingFiles(const QString& directory, const QString& mask);
// For the exchange-directory watcher: a file of the mask or a branch file waits.
bool importFilesWaiting(const QString& directory, const QString& mask);

struct FileContent {
    enum class Status { Read, Vanished, Unreadable };
    Status status = Status::Read;
    QByteArray bytes;
    QString error;
};
// Reads a regular file; a link, FIFO or device is Unreadable (refused, not read).
FileContent readWholeFile(const QString& path);

// True when files can be removed from the directory (it exists and is writable).
bool directoryAcceptsChanges(const QString& directory, QString* error);

bool removeFile(const QString& path, QString* error);

// Moves the file into <its directory>/failed (a free name is chosen when one is
// taken) and writes <name>.error.txt beside it with `note`. False with *error set
// when the file could not be moved (it then stays where it was) or the note could
// not be written (a link planted under its name is refused).
bool moveToFailedFolder(const QString& path, const QStringList& note, QString* error);

} // namespace zendra::catalogue::import

// Exchange-directory file handling; see exchange_files.h.
#include "catalogue/import/exchange_files.h"

#include "platform/safe_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

namespace zendra::catalogue::import {

QStringList waitingFiles(const QString& directory, const QString& mask) {
    // An empty path returns nothing rather than letting QDir list the current directory.
    if (directory.isEmpty())
        return {};
    // The wildcard becomes an anchored, case-insensitive pattern, so "*.fx" matches only whole
    // names ending in ".fx", ".FX" included.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    const QDir dir(directory);
    // Links, FIFOs and devices are listed too, so that the import refuses them
    // where they can be seen instead of passing over them for ever.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Hidden names are dropped although Hidden entries are listed. Real folders are dropped,
        // but a link to a folder is kept so that the reader refuses it.
        if (name.startsWith(QLatin1Char('.')) || (entry.isDir() && !entry.isSymLink()))
            continue;
        if (pattern.match(name).hasMatch())
            files << entry.absoluteFilePath();
    }
    return files;
}

bool importFilesWaiting(const QString& directory, const QString& mask) {
    // A branch file counts as waiting whatever the mask is, so the watcher wakes for either kind.
    return !waitingFiles(directory, mask).isEmpty() ||
           !waitingFiles(directory, QString::fromLatin1(kBranchFileMask)).isEmpty();
}

FileContent readWholeFile(const QString& path) {
    FileContent content;
    bool missing = false;
    // missing tells a file removed between listing and reading (Vanished) apart from one that
    // cannot be opened (Unreadable).
    const platform::UniqueFd fd = platform::openRegularFile(path, &content.error, &missing);
    if (!fd.valid()) {
        content.status = missing ? FileContent::Status::Vanished : FileContent::Status::Unreadable;
        return content;
    }
    // The read is bounded by kMaximumFileSize. The status stays Read only when both the open and
    // the read succeed.
    if (!platform::readAll(fd.get(), kMaximumFileSize, &content.bytes, &content.error))
        content.status = FileContent::Status::Unreadable;
    return content;
}

bool directoryAcceptsChanges(const QString& directory, QString* error) {
    const QFileInfo info(directory);
    if (directory.isEmpty() || !info.isDir()) {
        *error = QStringLiteral("exchange directory \"%1\" does not exist").arg(directory);
        return false;
    }
    if (!info.isWritable()) {
        *error = QStringLiteral("exchange directory \"%1\" is not writable").arg(directory);
        return false;
    }
    return true;
}

bool removeFile(const QString& path, QString* error) {
    QFile file(path);
    // A file that is already gone counts as removed, so removing the same path twice does not
    // fail.
    if (file.remove() || !file.exists())
        return true;
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

bool moveToFailedFolder(const QString& path, const QStringList& note, QString* error) {
    const QFileInfo source(path);
    QDir folder(source.absolutePath());
    const QString failed = QString::fromLatin1(kFailedFolder);
    // A link named "failed" is refused before mkpath, so failed files are never moved to wherever
    // it points.
    if (QFileInfo(folder.filePath(failed)).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link; failed files are not moved through it")
                     .arg(folder.filePath(failed));
        return false;
    }
    if (!folder.mkpath(failed) || !folder.cd(failed)) {
        *error =
            QStringLiteral("cannot create the folder %1 in %2").arg(failed, source.absolutePath());
        return false;
    }
    // Taken also by a link that points nowhere.
    const auto taken = [&folder](const QString& name) {
        const QFileInfo entry(folder.filePath(name));
        return entry.exists() || entry.isSymLink();
    };
    QString name = source.fileName();
    // On a clash the name gets a timestamp and then a counter, e.g. "a.fx" becomes "a-<stamp>.fx",
    // then "a-<stamp>-1.fx", "a-<stamp>-2.fx", until a name is free.
    if (taken(name)) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        // The stem keeps everything before the last dot, so "x.tar.fx" keeps "x.tar" as stem and
        // ".fx" as suffix.
        const QString stem = source.completeBaseName();
        const QString suffix =
            source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        for (int n = 0;; ++n) {
            name = stem + QLatin1Char('-') + stamp +
                   (n ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
            if (!taken(name))
                break;
        }
    }
    // The entry itself is moved, whatever it is: a link stays a link.
    if (::rename(QFile::encodeName(path).constData(),
                 QFile::encodeName(folder.absoluteFilePath(name)).constData()) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, qt_error_string(errno));
        return false;
    }
    // Other accounts may write into this folder: a link planted under the note's
    // name is refused, never written through.
    return platform::writeFileSafely(folder.absoluteFilePath(name + QStringLiteral(".error.txt")),
                                     (note.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                     error);
}

} // namespace zendra::catalogue::import

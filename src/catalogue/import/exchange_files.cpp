// Exchange-directory file handling; see exchange_files.h.
#include "catalogue/import/exchange_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zendra::catalogue::import {

QStringList waitingFiles(const QString& directory, const QString& mask) {
    if (directory.isEmpty())
        return {};
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(mask),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList files;
    const QDir dir(directory);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.')) || !entry.isFile())
            continue;
        if (pattern.match(name).hasMatch())
            files << entry.absoluteFilePath();
    }
    return files;
}

bool importFilesWaiting(const QString& directory, const QString& mask) {
    return !waitingFiles(directory, mask).isEmpty() ||
           !waitingFiles(directory, QString::fromLatin1(kBranchFileMask)).isEmpty();
}

FileContent readWholeFile(const QString& path) {
    FileContent content;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.status =
            file.exists() ? FileContent::Status::Unreadable : FileContent::Status::Vanished;
        content.error = file.errorString();
        return content;
    }
    if (file.size() > kMaximumFileSize) {
        content.status = FileContent::Status::Unreadable;
        content.error = QStringLiteral("file larger than %1 bytes").arg(kMaximumFileSize);
        return content;
    }
    content.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.status = FileContent::Status::Unreadable;
        content.error = file.errorString();
        content.bytes.clear();
    }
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
    if (file.remove() || !file.exists())
        return true;
    *error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

bool moveToFailedFolder(const QString& path, const QStringList& note, QString* error) {
    const QFileInfo source(path);
    QDir folder(source.absolutePath());
    if (!folder.mkpath(QString::fromLatin1(kFailedFolder)) ||
        !folder.cd(QString::fromLatin1(kFailedFolder))) {
        *error = QStringLiteral("cannot create the folder %1 in %2")
                     .arg(QString::fromLatin1(kFailedFolder), source.absolutePath());
        return false;
    }
    QString name = source.fileName();
    if (folder.exists(name)) {
        const QString stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        const QString stem = source.completeBaseName();
        const QString suffix =
            source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        for (int n = 0;; ++n) {
            name = stem + QLatin1Char('-') + stamp +
                   (n ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
            if (!folder.exists(name))
                break;
        }
    }
    QFile file(path);
    if (!file.rename(folder.absoluteFilePath(name))) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QFile noteFile(folder.absoluteFilePath(name + QStringLiteral(".error.txt")));
    if (noteFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        noteFile.write((note.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return true;
}

} // namespace zendra::catalogue::import

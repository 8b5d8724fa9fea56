// XDG directory resolution for the application's files.
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace zendra::platform {
namespace {

QString xdgHome(const char* var, const QString& fallbackUnderHome) {
    const QByteArray value = qgetenv(var);
    if (!value.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(value)))
        return QString::fromLocal8Bit(value);
    return QDir::homePath() + QLatin1Char('/') + fallbackUnderHome;
}

} // namespace

QString configDir() {
    return xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/Kalvex");
}

QString dataDir() {
    return xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) +
           QStringLiteral("/Kalvex/Orvane");
}

QString stateDir() {
    return xdgHome("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/Kalvex/Orvane");
}

QString runtimeDir() {
    const QByteArray value = qgetenv("XDG_RUNTIME_DIR");
    if (!value.isEmpty())
        return QString::fromLocal8Bit(value);
    // Made owner-only from the start. One that another user made first is not
    // ours to change; its users check it and refuse it.
    const QString dir = QDir::tempPath() + QStringLiteral("/zendra-runtime-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
    return dir;
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool ensureDir(const QString& path) {
    if (path.isEmpty())
        return false;
    // Made one level at a time with mode 0700: nothing the application creates
    // for itself is for other users to read.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    for (qsizetype slash = clean.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = clean.indexOf(QLatin1Char('/'), slash + 1))
        ::mkdir(QFile::encodeName(clean.left(slash)).constData(), 0700);
    ::mkdir(QFile::encodeName(clean).constData(), 0700);
    return QFileInfo(clean).isDir();
}

} // namespace zendra::platform

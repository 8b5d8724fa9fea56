// XDG directory resolution for the application's files.
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    const QString dir = QStringLiteral("/tmp/zendra-runtime-%1").arg(getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ExeOwner);
    return dir;
}

QString executableDir() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool ensureDir(const QString& path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

} // namespace zendra::platform

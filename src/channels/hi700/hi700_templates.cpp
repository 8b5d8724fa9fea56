// HI-700 template directory and shipped set (see hi700_templates.h).
#include "channels/hi700/hi700_templates.h"

#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Resources of a static library are registered explicitly, outside any namespace.
static void registerShippedTemplates() {
    Q_INIT_RESOURCE(hi700_templates);
}

namespace zendra::channels::hi700 {

// For example, "PLU0.xml" becomes "hi700/PLU0.xml".
QString templateName(const QString& file) {
    return QStringLiteral("hi700/") + file;
}

// Plain concatenation: the work directory "/data" gives "/data/hi700".
QString templateDir(const QString& workDir) {
    return workDir + QStringLiteral("/hi700");
}

// A path that exists but is not a regular file is reported as missing.
QStringList missingTemplates(const QString& workDir) {
    QStringList missing;
    const QDir dir(templateDir(workDir));
    for (const char* file : kTemplateFiles)
        if (!QFileInfo(dir.filePath(QLatin1String(file))).isFile())
            missing << templateName(QLatin1String(file));
    return missing;
}

QByteArray shippedTemplate(const QString& file) {
    // The static local is initialised once per process, so the resource is registered before the
    // first read.
    static const bool registered = (registerShippedTemplates(), true);
    (void)registered;
    QFile resource(QStringLiteral(":/hi700/") + file);
    // An unknown name fails to open and yields an empty array.
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

bool installShippedTemplates(const QString& workDir, QString* error) {
    const QString dirPath = templateDir(workDir);
    // Any existing path counts, even one holding only some of the files; nothing is checked or
    // written then.
    if (QFileInfo::exists(dirPath))
        return true;
    if (!QDir().mkpath(dirPath)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dirPath);
        return false;
    }
    // Writing stops at the first failure, and the files already written stay. Because the
    // directory now exists, a later call returns true without writing the rest.
    for (const char* file : kTemplateFiles) {
        if (!platform::writeFileSafely(dirPath + QLatin1Char('/') + QLatin1String(file),
                                       shippedTemplate(QLatin1String(file)), error))
            return false;
    }
    return true;
}

// *bytes is assigned even when a read error then makes the result false.
bool readTemplate(const QString& workDir, const QString& file, QByteArray* bytes) {
    QFile in(templateDir(workDir) + QLatin1Char('/') + file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    *bytes = in.readAll();
    return in.error() == QFileDevice::NoError;
}

} // namespace zendra::channels::hi700

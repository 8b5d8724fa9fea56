// The settings reader on an arbitrary settings file, read the way the settings
// are loaded: one file access per key, then every value of the key read as each
// kind from memory. The value text parsers also get the raw input directly.
// A file the store accepts must be one whose values the settings library reads
// as texts (or its harmless rectangle, size and point forms), never rebuilds
// from a stream.
#include "platform/settings_store.h"
#include "platform/settings_value_forms.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using zendra::platform::holdsStreamedValues;
using zendra::platform::SettingsKey;
using zendra::platform::SettingsStore;

namespace {

// Each input gets its own modification time, so the settings library never
// takes a file of the same size written in the same millisecond for unchanged.
bool writeInput(const QString& path, const std::uint8_t* data, std::size_t size) {
    static qint64 stamp = 1'000'000'000;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) ||
        !file.flush()) // before the time is set, or the late write would set it again
        return false;
    return file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp, Qt::UTC),
                            QFileDevice::FileModificationTime);
}

bool isPlainValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: // "@Invalid()", or a stream that broke off at once
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QRect:
    case QMetaType::QSize:
    case QMetaType::QPoint:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant& item : value.toList()) {
            if (!isPlainValue(item))
                return false;
        }
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)SettingsStore::integerFromText(text);
    (void)SettingsStore::booleanFromText(text);
    (void)SettingsStore::dateTimeFromText(text);

    // In memory where there is such a file system: a disk's journal costs more
    // than the reading under test.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/zendra-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/zendra-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("settings.conf"));
    if (!writeInput(path, data, size))
        return 0;
    if (!holdsStreamedValues(QByteArrayView(data, qsizetype(size)))) {
        const QSettings library(path, QSettings::IniFormat);
        for (const QString& key : library.allKeys()) {
            if (!isPlainValue(library.value(key)))
                __builtin_trap(); // a streamed form the store did not recognise
        }
    }
    const SettingsStore store(path);
    for (const QString& key : {QStringLiteral("Communication"), QStringLiteral("PLU/INGRIDIENT"),
                               QStringLiteral("General")}) {
        const SettingsKey values = store.readKey(key);
        if (!values.exists())
            continue;
        for (const QString& name : store.valueNames(key)) {
            (void)values.readString(name);
            (void)values.readInteger(name);
            (void)values.readBoolean(name);
            (void)values.readDateTime(name);
        }
    }
    return 0;
}

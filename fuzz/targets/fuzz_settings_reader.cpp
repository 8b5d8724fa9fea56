// The settings reader on an arbitrary settings file: every kind of value of a few
// keys is read from it. The file lives in a private temporary directory.
#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using zendra::platform::SettingsStore;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.conf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const SettingsStore store(path);
    for (const QString& key : {QStringLiteral("Communication"), QStringLiteral("PLU/INGRIDIENT"),
                               QStringLiteral("General")}) {
        (void)store.readKey(key);
        (void)store.keyExists(key);
        for (const QString& name : store.valueNames(key)) {
            (void)store.readString(key, name);
            (void)store.readInteger(key, name);
            (void)store.readBoolean(key, name);
            (void)store.readDateTime(key, name);
        }
    }
    return 0;
}

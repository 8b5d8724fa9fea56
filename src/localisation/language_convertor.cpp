// Loading and lookup of the language texts, and provision of the language file.
#include "localisation/language_convertor.h"

#include "platform/codepages.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

#include <QFile>
#include <QFileInfo>

// The resource lives in a static library: its registration must be referenced
// explicitly or the linker drops it. Q_INIT_RESOURCE has to be used outside any
// namespace.
static void registerLanguageResource() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(localisation);
        return true;
    }();
    (void)registered;
}

namespace zendra::localisation {
namespace {

constexpr qint64 kReadChunk = 64 * 1024;

// Reads what can be read. An I/O error ends the reading; the complete lines read
// before it are kept, the broken last one is dropped.
QByteArray readWhatCanBeRead(QFile& file) {
    QByteArray content;
    for (;;) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                const qsizetype lastBreak = content.lastIndexOf('\n');
                content.truncate(lastBreak < 0 ? 0 : lastBreak + 1);
            }
            return content;
        }
        content.append(chunk);
    }
}

} // namespace

QByteArray builtInLanguageFile() {
    registerLanguageResource();
    QFile resource(QString::fromLatin1(kLanguageResource));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

QString provideLanguageFile() {
    return provideLanguageFile(platform::executableDir());
}

QString provideLanguageFile(const QString& executableDir) {
    const QString fileName = QString::fromLatin1(kLanguageFileName);
    const QString beside = executableDir + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(beside))
        return beside;

    const QString path = platform::configDir() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(path))
        return path;
    const QByteArray shipped = builtInLanguageFile();
    if (shipped.isEmpty() || !platform::ensureDir(platform::configDir()))
        return path;
    // Written whole or not at all, so a failed write never leaves half a file that
    // would then be kept for good.
    platform::writeFileSafely(path, shipped, nullptr);
    return path;
}

TLanguageConvertor::TLanguageConvertor(const QString& fileName) {
    LoadLanguageFile(fileName);
}

void TLanguageConvertor::LoadLanguageFile(const QString& fileName) {
    fileName_ = fileName;
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        table_ = LanguageTable();
        return;
    }
    table_ = parseLanguageFile(readWhatCanBeRead(file));
}

void TLanguageConvertor::LoadLanguageData(QByteArrayView content) {
    table_ = parseLanguageFile(content);
}

QString TLanguageConvertor::GetText(const QString& section, const QString& key,
                                    const QString& defaultText) const {
    const auto found = table_.sections.constFind(section.toLower());
    if (found == table_.sections.constEnd())
        return defaultText;
    const auto entry = found->constFind(key.toLower());
    if (entry == found->constEnd() || entry->isEmpty())
        return defaultText;
    return *entry;
}

QString TLanguageConvertor::GetText(const QString& section, int number,
                                    const QString& defaultText) const {
    return GetText(section, QString::number(number), defaultText);
}

QString TLanguageConvertor::GetWideText(const QString& section, const QString& key,
                                        const QString& wideDefault) const {
    return GetText(section, key, wideDefault);
}

QString TLanguageConvertor::GetWideText(const QString& section, int number,
                                        const QString& wideDefault) const {
    return GetText(section, QString::number(number), wideDefault);
}

QString TLanguageConvertor::ToUnicodeGeorgian(QByteArrayView text) {
    return platform::fromGeorgianPs(text);
}

} // namespace zendra::localisation

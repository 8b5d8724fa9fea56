// Parsed settings file kept between reads; see settings_snapshot.h.
#include "platform/settings_snapshot.h"

#include "platform/settings_value_forms.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>

#include <sys/stat.h>

#include <vector>

namespace zendra::platform {
namespace {

SettingsSnapshot::Stamp stampOf(const QString& filePath) {
    SettingsSnapshot::Stamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Seconds and nanoseconds are merged into one number: 12 s and 5 ns give 12000000005. The
    // stamp compares device, inode, size, modification time and change time, so a file swapped in
    // by rename or rewritten within the same second still differs.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return stamp;
}

// Every group of the file by its stored path; a loop rather than recursion, so
// that however deep a damaged file nests its groups, the stack does not grow.
void collect(QSettings& settings, QHash<QString, SettingsSnapshot::Group>& groups) {
    // The empty path is the root group. Paths wait on this stack and are walked depth first, each
    // group's children pushed after the group has been read.
    std::vector<QString> paths{QString()};
    while (!paths.empty()) {
        const QString path = std::move(paths.back());
        paths.pop_back();
        // The root is read without beginGroup; every other group is entered and then left, so
        // settings is back at the top before the next path.
        if (!path.isEmpty())
            settings.beginGroup(path);
        SettingsSnapshot::Group group;
        group.childGroups = settings.childGroups();
        group.childKeys = settings.childKeys();
        for (const QString& name : group.childKeys)
            group.values.insert(name.toLower(), settings.value(name));
        if (!path.isEmpty())
            settings.endGroup();
        for (const QString& child : group.childGroups) {
            // A key written with "//" gives a group of no name, which is the
            // group itself again: not walked a second time.
            if (!child.isEmpty())
                paths.push_back(path.isEmpty() ? child : path + QLatin1Char('/') + child);
        }
        groups.insert(path, std::move(group));
    }
}

} // namespace

std::shared_ptr<const SettingsSnapshot> SettingsSnapshot::take(const QString& filePath) {
    auto snapshot = std::make_shared<SettingsSnapshot>();
    // The stamp is taken before the file is read, so a change made while it is read shows up later
    // as a mismatch in current().
    snapshot->stamp_ = stampOf(filePath);
    if (snapshot->stamp_.exists) {
        const QByteArray bytes = fileBytes(filePath);
        // A file that cannot be opened, fails either content check, or (below) cannot be parsed
        // gives nullptr, not an empty snapshot. A missing file skips these checks and yields a
        // snapshot with only an empty root group.
        if (bytes.isNull() || holdsStreamedValues(bytes) || !isText(bytes))
            return nullptr;
    }
    QSettings settings(filePath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return nullptr;
    collect(settings, snapshot->groups_);
    return snapshot;
}

bool SettingsSnapshot::current(const QString& filePath) const {
    return stampOf(filePath) == stamp_;
}

QByteArray SettingsSnapshot::fileBytes(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A null result is turned into an empty, non-null array, so take() can tell "could not open"
    // (null) apart from an empty file.
    return bytes.isNull() ? QByteArray("") : bytes;
}

bool SettingsSnapshot::isText(const QByteArray& bytes) {
    // An embedded zero byte is refused outright, and the decoder then rejects any invalid UTF-8
    // sequence.
    if (bytes.isNull() || bytes.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError() && !text.isNull();
}

QString SettingsSnapshot::storedName(const QStringList& names, const QString& wanted) {
    for (const QString& name : names) {
        // Returns the stored spelling of the first case-insensitive match in list order, or an
        // empty string when there is none.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return {};
}

const SettingsSnapshot::Group* SettingsSnapshot::find(const QString& key) const {
    // SkipEmptyParts makes "a//b/" the same as "a/b". Each step looks up the current group and
    // follows the child whose name matches case-insensitively, building the path from stored
    // spellings: "PRINT/margins" becomes "Print/Margins" if that is how they are stored. An empty
    // key returns null.
    const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    QString path;
    for (const QString& part : parts) {
        const auto group = groups_.constFind(path);
        if (group == groups_.constEnd())
            return nullptr;
        const QString stored = storedName(group->childGroups, part);
        if (stored.isEmpty())
            return nullptr;
        path = path.isEmpty() ? stored : path + QLatin1Char('/') + stored;
    }
    const auto found = groups_.constFind(path);
    // The pointer refers into groups_ and stays valid for as long as this snapshot exists.
    return found == groups_.constEnd() ? nullptr : &found.value();
}

} // namespace zendra::platform

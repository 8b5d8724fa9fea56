// What the settings file held when it was last read cleanly: every group with its
// sub-groups and values, so that a process reading dozens of keys reads and parses
// the file once. Whether the file changed since is told by its inode, size and
// change times in nanoseconds (the parser underneath keeps files by size and
// modification time to the millisecond, so nothing finer could be read anyway).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zendra::platform {

class SettingsSnapshot {
public:
    struct Group {
        QStringList childGroups; // as stored, in the file's order
        QStringList childKeys;
        QHash<QString, QVariant> values; // lower-case name -> stored value
    };

    // Null when the file has anything a plain read would report (unreadable, bad
    // format, bytes that are not text, streamed values): such files are read
    // afresh on every access so that the problem is reported each time.
    static std::shared_ptr<const SettingsSnapshot> take(const QString& filePath);

    // True while the file holds what it held when the snapshot was taken.
    bool current(const QString& filePath) const;

    // The group a key names, matched part by part without regard to case like
    // the file itself is searched; null when the key does not exist.
    const Group* find(const QString& key) const;

    // The first of the stored names equal to `wanted` without regard to case;
    // empty when there is none.
    static QString storedName(const QStringList& names, const QString& wanted);
    // The whole file; null when it cannot be opened.
    static QByteArray fileBytes(const QString& filePath);
    // False when the bytes hold NUL or are not valid UTF-8.
    static bool isText(const QByteArray& bytes);

    struct Stamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modifiedNs = 0, changedNs = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    Stamp stamp_;
    QHash<QString, Group> groups_; // stored group path ("" for the top) -> group
};

} // namespace zendra::platform

// The per-user settings file: an INI file whose groups are the settings keys
// ("Communication", "PLU/INGRIDIENT") and whose entries are typed values. Key and
// value names compare without regard to case. The file is private to the user
// (mode 0600). Reads never fail hard: a missing, unreadable or wrongly typed value
// is reported in the result, and file-level trouble is listed by problems().
//
// Reads come from the file as last parsed by this object (or the copy it was made
// from) while the file is unchanged; any change on disk is read again.
// Threads: any thread; separate objects on the same file may be used concurrently.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace zendra::platform {

class SettingsSnapshot;

enum class ReadStatus { Ok, Missing, WrongType };

template <typename T> struct SettingRead {
    ReadStatus status = ReadStatus::Missing;
    T value{};
    QString text; // the stored text when it has the wrong form
    bool ok() const { return status == ReadStatus::Ok; }
};

// One value of a batch write. The variant holds QString, int, bool or QDateTime.
struct StoredValue {
    QString name;
    QVariant value;
};

// The values of one key as read in one file access; names without regard to case.
class SettingsKey {
public:
    bool exists() const { return exists_; }
    SettingRead<QString> readString(const QString& name) const;
    SettingRead<int> readInteger(const QString& name) const;
    SettingRead<bool> readBoolean(const QString& name) const;
    SettingRead<QDateTime> readDateTime(const QString& name) const;

private:
    friend class SettingsStore;
    const QVariant* find(const QString& name) const;
    bool exists_ = false;
    QHash<QString, QVariant> values_; // lower-case name -> stored value
};

// Values of one key, for writes of several keys at once.
struct KeyValues {
    QString key;
    QList<StoredValue> values;
};

class SettingsStore {
public:
    // $XDG_CONFIG_HOME/Kalvex/Orvane.conf
    SettingsStore();
    explicit SettingsStore(const QString& filePath);

    static QString defaultFilePath();
    const QString& filePath() const { return filePath_; }

    // A key exists when it holds a value or a sub-key.
    bool keyExists(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;
    // Value names of a key as stored.
    QStringList valueNames(const QString& key) const;

    // Reads all values of a key at once (cheaper than one call per value).
    SettingsKey readKey(const QString& key) const;
    SettingRead<QString> readString(const QString& key, const QString& name) const;
    SettingRead<int> readInteger(const QString& key, const QString& name) const;
    // Stored as an integer; any non-zero integer is true ("true"/"false" accepted).
    SettingRead<bool> readBoolean(const QString& key, const QString& name) const;
    // Stored as ISO text with milliseconds; the older form, a number of days
    // since 1899-12-30 with the time as fraction, is accepted too.
    SettingRead<QDateTime> readDateTime(const QString& key, const QString& name) const;

    // Writes replace an existing value whose name differs only in case.
    bool writeString(const QString& key, const QString& name, const QString& value);
    bool writeInteger(const QString& key, const QString& name, int value);
    bool writeBoolean(const QString& key, const QString& name, bool value);
    bool writeDateTime(const QString& key, const QString& name, const QDateTime& value);
    // Several values of one key in one file update.
    bool writeValues(const QString& key, const QList<StoredValue>& values);
    // Several keys in one file update.
    bool writeKeys(const QList<KeyValues>& keys);

    bool deleteValue(const QString& key, const QString& name);
    bool deleteKey(const QString& key);

    // False when the file exists but cannot be read; it is then never written.
    // (A file with some bytes that are not text is usable: its readable lines
    // count, and a copy "<file>.damaged" is kept before it is first rewritten.)
    bool isUsable() const;

    // File-level problems met by the last access (unreadable file, bad format,
    // failed write), empty when all went well.
    QStringList problems() const;

    // Text forms used in the file.
    static QString dateTimeToText(const QDateTime& value);
    static std::optional<QDateTime> dateTimeFromText(const QString& text);
    static std::optional<int> integerFromText(const QString& text);
    static std::optional<bool> booleanFromText(const QString& text);

    // What the checks of a file's contents found, kept for the next access:
    // the same bytes need not be scanned again.
    struct CheckedContents {
        QByteArray bytes;
        bool streamedValues = false;
        bool text = true;
    };

private:
    // The file as last parsed, when it is unchanged and was read without trouble.
    const SettingsSnapshot* snapshot() const;

    QString filePath_;
    mutable QStringList problems_;
    mutable CheckedContents checked_;
    mutable std::shared_ptr<const SettingsSnapshot> snapshot_;
};

} // namespace zendra::platform

// The per-user settings file on top of QSettings (INI format), with key and value
// names that compare without regard to case and a file kept at mode 0600.
#include "platform/settings_store.h"

#include "platform/paths.h"
#include "platform/settings_snapshot.h"
#include "platform/settings_value_forms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cmath>
#include <cstring>

namespace zendra::platform {
namespace {

// Owner read and write only (mode 0600). It is applied to the settings file around every sync and
// to the ".damaged" copy.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Day 0 of the older numeric date form.
const QDate kDayZero(1899, 12, 30);
// 24 × 60 × 60 × 1000. It turns the fractional part of a day count into milliseconds of the day.
constexpr qint64 kMsPerDay = 86400000;

// Gives an empty text for NoError, and callers treat an empty text as "no problem". Every other
// status gives a message naming the file.
QString describeStatus(QSettings::Status status, const QString& path) {
    switch (status) {
    case QSettings::AccessError:
        return QStringLiteral("settings file %1 cannot be read or written").arg(path);
    case QSettings::FormatError:
        return QStringLiteral("settings file %1 is not a valid settings file").arg(path);
    case QSettings::NoError:
        break;
    }
    return {};
}

// An open settings file positioned in a key's group. The group path is made of
// the stored spellings of the existing parts, so "Plu" finds "PLU".
class OpenKey {
public:
    // Clears the store's problem list and then classifies the file, checking in this order. An
    // unreadable file is blocked. Streamed values block the file and return before enter(), so no
    // group or key look-up ever runs on it. A library status error is blocked. Bytes that are not
    // text mark the file damaged but still usable. Only the first reason found is reported.
    OpenKey(const QString& filePath, const QString& key, QStringList& problems,
            SettingsStore::CheckedContents& checked)
        : settings_(filePath, QSettings::IniFormat), filePath_(filePath), problems_(problems) {
        problems_.clear();
        const QFileInfo info(filePath);
        const QByteArray bytes =
            info.exists() ? SettingsSnapshot::fileBytes(filePath) : QByteArray("");
        // The scan is skipped when the bytes equal those last checked. Two accesses to an
        // unchanged file therefore scan it only once.
        if (checked.bytes.isNull() || checked.bytes != bytes)
            checked = {bytes, holdsStreamedValues(bytes), SettingsSnapshot::isText(bytes)};
        if (info.exists() && (!info.isFile() || !info.isReadable())) {
            problems_.append(QStringLiteral("settings file %1 cannot be read").arg(filePath));
            blocked_ = true;
        } else if (checked.streamedValues) {
            // Never let the library rebuild such values (it would on any look-up,
            // even in a file with a format error): refused like a bad format.
            problems_.append(describeStatus(QSettings::FormatError, filePath));
            blocked_ = true;
            return;
        } else if (const QString text = describeStatus(settings_.status(), filePath);
                   !text.isEmpty()) {
            problems_.append(text);
            blocked_ = true;
        } else if (info.exists() && !checked.text) {
            // Readable parts are used; the next write keeps a copy of the file.
            problems_.append(QStringLiteral("settings file %1 holds bytes that are not text; "
                                            "unreadable lines are ignored")
                                 .arg(filePath));
            damaged_ = true;
        }
        enter(key);
    }

    // Positions the file in another key's group.
    void enter(const QString& key) {
        // Returns to the top group first, so writeKeys can call enter() once per key on the same
        // open file.
        while (!settings_.group().isEmpty())
            settings_.endGroup();
        exists_ = true;
        // Empty parts are dropped: "PLU//X/" gives ["PLU", "X"].
        const QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // Once a part is missing, later parts are not looked up, and the caller's spelling is
            // used for them. Example: "plu/New" with a stored "PLU" enters "PLU/New" and leaves
            // exists_ false, so a write creates "New" inside "PLU".
            const QString stored =
                exists_ ? SettingsSnapshot::storedName(settings_.childGroups(), part) : QString();
            if (stored.isEmpty())
                exists_ = false;
            settings_.beginGroup(stored.isEmpty() ? part : stored);
        }
        // The empty key names the top level, which never counts as an existing key. So
        // keyExists("") is false and deleteKey("") removes nothing.
        if (parts.isEmpty())
            exists_ = false;
    }

    bool keyExists() const { return exists_; }
    bool blocked() const { return blocked_; }
    QSettings& settings() { return settings_; }

    // The stored spelling of a value name, empty when the value is absent.
    QString storedName(const QString& name) {
        // Inside a group that does not exist, no name is looked up, so set() uses the caller's
        // spelling.
        return exists_ ? SettingsSnapshot::storedName(settings_.childKeys(), name) : QString();
    }

    // Writes under the stored spelling when one differs only in case. Writing "Port" where "PORT"
    // is stored replaces the "PORT" value and keeps that name.
    void set(const QString& name, const QString& text) {
        const QString stored = storedName(name);
        settings_.setValue(stored.isEmpty() ? name : stored, text);
    }

    // Flushes to disk and keeps the file private; false when the write failed.
    bool commit() {
        if (blocked_)
            return false; // never overwrite a file we could not read
        // The copy is made only if none exists yet. A later damaged rewrite keeps the first copy,
        // and a failed copy stops the write before anything is changed.
        if (damaged_) {
            const QString copy = filePath_ + QStringLiteral(".damaged");
            if (!QFileInfo::exists(copy)) {
                if (!QFile::copy(filePath_, copy)) {
                    problems_.append(QStringLiteral("cannot keep a copy of %1").arg(filePath_));
                    return false;
                }
                QFile::setPermissions(copy, kPrivate);
            }
        }
        // Creates an empty file first, so the mode can be set before any settings are written into
        // it.
        if (!QFileInfo::exists(filePath_)) {
            ensureDir(QFileInfo(filePath_).absolutePath());
            QFile file(filePath_);
            if (file.open(QIODevice::WriteOnly))
                file.close();
        }
        QFile::setPermissions(filePath_, kPrivate);
        settings_.sync();
        // Set again after the sync, so the file is 0600 whatever the sync did to it.
        QFile::setPermissions(filePath_, kPrivate);
        // The status after sync is how a failed write is detected.
        if (const QString text = describeStatus(settings_.status(), filePath_); !text.isEmpty()) {
            problems_.append(text);
            return false;
        }
        return true;
    }

private:
    QSettings settings_;
    QString filePath_;
    // Refers to the store's own list, so an OpenKey must not outlive the store that made it.
    QStringList& problems_;
    // True only while every part of the current key was found.
    bool exists_ = false;
    bool blocked_ = false; // cannot be read: never written
    bool damaged_ = false; // not text: a copy is kept before it is rewritten
};

// The INI reader returns a value with unquoted commas as a string list. Joining it turns "a,b"
// back into the text "a,b".
QString variantText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Bools are written as "1"/"0" so booleanFromText reads them as integers, and date-times are
// written in the ISO form with milliseconds. Other values use QVariant::toString, so the int 42
// becomes "42".
QString toText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return SettingsStore::dateTimeToText(value.toDateTime());
    default:
        return value.toString();
    }
}

// A null raw value gives Missing with a default value. A parse failure gives WrongType and keeps
// the stored text for the caller's message.
template <typename T, typename Parse> SettingRead<T> readTyped(const QVariant* raw, Parse parse) {
    SettingRead<T> result;
    if (!raw)
        return result;
    if (std::optional<T> value = parse(*raw)) {
        result.status = ReadStatus::Ok;
        result.value = *value;
    } else {
        result.status = ReadStatus::WrongType;
        result.text = variantText(*raw);
    }
    return result;
}

} // namespace

SettingsStore::SettingsStore() : filePath_(defaultFilePath()) {}

SettingsStore::SettingsStore(const QString& filePath) : filePath_(filePath) {}

QString SettingsStore::defaultFilePath() {
    return configDir() + QStringLiteral("/Orvane.conf");
}

// Reuses the cached snapshot while the file is unchanged, and otherwise takes a new one. take()
// gives null for any file with a problem, and callers then fall back to OpenKey, which reports it.
// A snapshot means the file read cleanly, so old problems are cleared.
const SettingsSnapshot* SettingsStore::snapshot() const {
    if (!snapshot_ || !snapshot_->current(filePath_))
        snapshot_ = SettingsSnapshot::take(filePath_);
    if (snapshot_)
        problems_.clear();
    return snapshot_.get();
}

bool SettingsStore::keyExists(const QString& key) const {
    if (const SettingsSnapshot* file = snapshot())
        return file->find(key) != nullptr;
    // Without a snapshot each call parses the file again and records its problems.
    OpenKey open(filePath_, key, problems_, checked_);
    return open.keyExists();
}

bool SettingsStore::valueExists(const QString& key, const QString& name) const {
    if (const SettingsSnapshot* file = snapshot()) {
        const SettingsSnapshot::Group* group = file->find(key);
        return group && !SettingsSnapshot::storedName(group->childKeys, name).isEmpty();
    }
    OpenKey open(filePath_, key, problems_, checked_);
    return !open.storedName(name).isEmpty();
}

QStringList SettingsStore::valueNames(const QString& key) const {
    if (const SettingsSnapshot* file = snapshot()) {
        const SettingsSnapshot::Group* group = file->find(key);
        return group ? group->childKeys : QStringList();
    }
    OpenKey open(filePath_, key, problems_, checked_);
    return open.keyExists() ? open.settings().childKeys() : QStringList();
}

// Both paths give a map keyed by lower-case names, matching the snapshot's map. When stored names
// differ only in case, the later one in childKeys wins.
SettingsKey SettingsStore::readKey(const QString& key) const {
    SettingsKey result;
    if (const SettingsSnapshot* file = snapshot()) {
        if (const SettingsSnapshot::Group* group = file->find(key)) {
            result.exists_ = true;
            result.values_ = group->values;
        }
        return result;
    }
    OpenKey open(filePath_, key, problems_, checked_);
    result.exists_ = open.keyExists();
    if (!result.exists_)
        return result;
    for (const QString& name : open.settings().childKeys())
        result.values_.insert(name.toLower(), open.settings().value(name));
    return result;
}

// Lower-cases the name, so "Port" and "PORT" find the same value.
const QVariant* SettingsKey::find(const QString& name) const {
    const auto it = values_.constFind(name.toLower());
    return it == values_.constEnd() ? nullptr : &it.value();
}

// Any present value reads as a string, so the result is Ok or Missing, never WrongType.
SettingRead<QString> SettingsKey::readString(const QString& name) const {
    return readTyped<QString>(find(name), [](const QVariant& raw) -> std::optional<QString> {
        if (raw.typeId() == QMetaType::QDateTime)
            return SettingsStore::dateTimeToText(raw.toDateTime());
        return variantText(raw);
    });
}

// Only decimal integers within int range are accepted: " 42 " reads as 42, while "4.2" and "0x10"
// give WrongType.
SettingRead<int> SettingsKey::readInteger(const QString& name) const {
    return readTyped<int>(find(name), [](const QVariant& raw) {
        return SettingsStore::integerFromText(variantText(raw));
    });
}

SettingRead<bool> SettingsKey::readBoolean(const QString& name) const {
    return readTyped<bool>(find(name), [](const QVariant& raw) {
        return SettingsStore::booleanFromText(variantText(raw));
    });
}

// Tries a valid stored date-time first. Next it tries an 8-byte array as the old binary day count,
// then the text forms.
SettingRead<QDateTime> SettingsKey::readDateTime(const QString& name) const {
    return readTyped<QDateTime>(find(name), [](const QVariant& raw) -> std::optional<QDateTime> {
        if (raw.typeId() == QMetaType::QDateTime && raw.toDateTime().isValid())
            return raw.toDateTime();
        if (raw.typeId() == QMetaType::QByteArray && raw.toByteArray().size() == 8) {
            // The older binary form: a little-endian double of days.
            double days = 0;
            std::memcpy(&days, raw.toByteArray().constData(), sizeof days);
            // Seventeen significant digits give the double back exactly when dateTimeFromText
            // parses it.
            return SettingsStore::dateTimeFromText(QString::number(days, 'g', 17));
        }
        return SettingsStore::dateTimeFromText(variantText(raw));
    });
}

// Each of these reads the whole key for one value; readKey is cheaper for several values.
SettingRead<QString> SettingsStore::readString(const QString& key, const QString& name) const {
    return readKey(key).readString(name);
}

SettingRead<int> SettingsStore::readInteger(const QString& key, const QString& name) const {
    return readKey(key).readInteger(name);
}

SettingRead<bool> SettingsStore::readBoolean(const QString& key, const QString& name) const {
    return readKey(key).readBoolean(name);
}

SettingRead<QDateTime> SettingsStore::readDateTime(const QString& key, const QString& name) const {
    return readKey(key).readDateTime(name);
}

// All single writes go through writeKeys as one batch, and toText converts the value only there.
bool SettingsStore::writeString(const QString& key, const QString& name, const QString& value) {
    return writeValues(key, {StoredValue{name, value}});
}

bool SettingsStore::writeInteger(const QString& key, const QString& name, int value) {
    return writeValues(key, {StoredValue{name, value}});
}

bool SettingsStore::writeBoolean(const QString& key, const QString& name, bool value) {
    return writeValues(key, {StoredValue{name, value}});
}

bool SettingsStore::writeDateTime(const QString& key, const QString& name, const QDateTime& value) {
    return writeValues(key, {StoredValue{name, value}});
}

bool SettingsStore::writeValues(const QString& key, const QList<StoredValue>& values) {
    return writeKeys({KeyValues{key, values}});
}

bool SettingsStore::writeKeys(const QList<KeyValues>& keys) {
    // An empty batch succeeds without touching the file.
    if (keys.isEmpty())
        return true;
    // The snapshot is dropped before writing, so the next read takes a fresh one even if this
    // write fails.
    snapshot_.reset();
    OpenKey open(filePath_, keys.first().key, problems_, checked_);
    // A blocked file gives false with nothing written.
    if (open.blocked())
        return false;
    for (const KeyValues& key : keys) {
        open.enter(key.key);
        for (const StoredValue& value : key.values)
            open.set(value.name, toText(value.value));
    }
    // A single sync writes every key of the batch.
    return open.commit();
}

bool SettingsStore::deleteValue(const QString& key, const QString& name) {
    snapshot_.reset();
    OpenKey open(filePath_, key, problems_, checked_);
    const QString stored = open.storedName(name);
    // A value that is already absent counts as deleted unless the file was blocked, and nothing is
    // synced.
    if (stored.isEmpty())
        return !open.blocked();
    open.settings().remove(stored);
    return open.commit();
}

bool SettingsStore::deleteKey(const QString& key) {
    snapshot_.reset();
    OpenKey open(filePath_, key, problems_, checked_);
    if (!open.keyExists())
        return !open.blocked();
    // In QSettings an empty name removes everything in the current group, sub-groups included.
    open.settings().remove(QString()); // everything in the current group
    return open.commit();
}

bool SettingsStore::isUsable() const {
    // A snapshot is only taken of a file that reads without any problem.
    if (snapshot())
        return true;
    // The empty key leaves the file at its top level. A file with bytes that are not text is still
    // not blocked.
    OpenKey open(filePath_, QString(), problems_, checked_);
    return !open.blocked();
}

QStringList SettingsStore::problems() const {
    return problems_;
}

// Converted to local time and written without an offset, so the text reads back as local time.
QString SettingsStore::dateTimeToText(const QDateTime& value) {
    if (!value.isValid())
        return {};
    return value.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> SettingsStore::dateTimeFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Taken as ISO only when a '-' comes after the first character, so "-1.25" is read as a
    // negative day count instead.
    if (trimmed.contains(QLatin1Char('-')) && trimmed.indexOf(QLatin1Char('-')) > 0) {
        QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (!value.isValid())
            return std::nullopt;
        // A text with an offset or "Z" is converted to local time.
        return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    }
    bool ok = false;
    const double days = trimmed.toDouble(&ok);
    // Allows at most 3 million days, about 8,200 years, on either side of day zero.
    if (!ok || !std::isfinite(days) || std::fabs(days) > 3.0e6)
        return std::nullopt;
    // The whole part counts days from day zero, the fraction is the time of day
    // (also for dates before day zero, where the fraction still runs forward).
    qint64 whole = static_cast<qint64>(std::trunc(days));
    // Uses the absolute fraction, so -1.25 gives day zero minus one day at 06:00 (21,600,000 ms).
    // Likewise 1.5 gives day zero plus one day at 12:00.
    qint64 ms = std::llround(std::fabs(days - static_cast<double>(whole)) * kMsPerDay);
    // Rounding can reach a full day. For 0.9999999999, llround gives 86,400,000, so ms becomes 0
    // and one day is carried away from zero.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(kDayZero.addDays(whole),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

std::optional<int> SettingsStore::integerFromText(const QString& text) {
    bool ok = false;
    // Surrounding blanks are allowed. Anything beyond int range fails in toInt and gives nullopt.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// "true" and "false" are matched in any case. Otherwise any integer is accepted and non-zero means
// true: "2" and "-1" give true, "yes" gives nullopt.
std::optional<bool> SettingsStore::booleanFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const std::optional<int> value = integerFromText(trimmed))
        return *value != 0;
    return std::nullopt;
}

} // namespace zendra::platform

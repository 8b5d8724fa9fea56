// Settings: construction with the computed defaults, the small helpers of the
// key structs, the scroll-line coding and the generic access by "KEY/VALUE".
#include "catalogue/settings.h"

#include "catalogue/settings_table.h"
#include "platform/paths.h"

namespace zendra::catalogue {
namespace {

// Fixed date part carried by the time-of-day values UploadTime and ShiftStart, so that only their
// time part varies.
const QDate kDayZero(1899, 12, 30);

// Reads the n-th of a struct's numbered int members through a table of member pointers. n is
// 1-based, so n = 1 reads members[0]. Any n outside 1..N (for example 0, or 16 with 15 entries)
// yields 0 instead of indexing past the table.
template <typename T, std::size_t N>
int memberAt(const T& object, const std::array<int T::*, N>& members, int n) {
    if (n < 1 || n > static_cast<int>(N))
        return 0;
    return object.*members[static_cast<std::size_t>(n - 1)];
}

// Writes the n-th member with the same 1-based numbering. An n outside 1..N is ignored and leaves
// the struct unchanged.
template <typename T, std::size_t N>
void setMemberAt(T& object, const std::array<int T::*, N>& members, int n, int value) {
    if (n >= 1 && n <= static_cast<int>(N))
        object.*members[static_cast<std::size_t>(n - 1)] = value;
}

// Table for FontSize1..FontSize15 in order, so entry n-1 names FontSize<n>. The order must match
// the numbering that fontSize and setFontSize promise.
constexpr std::array<int IngredientFonts::*, 15> kIngredientFonts{
    &IngredientFonts::FontSize1,  &IngredientFonts::FontSize2,  &IngredientFonts::FontSize3,
    &IngredientFonts::FontSize4,  &IngredientFonts::FontSize5,  &IngredientFonts::FontSize6,
    &IngredientFonts::FontSize7,  &IngredientFonts::FontSize8,  &IngredientFonts::FontSize9,
    &IngredientFonts::FontSize10, &IngredientFonts::FontSize11, &IngredientFonts::FontSize12,
    &IngredientFonts::FontSize13, &IngredientFonts::FontSize14, &IngredientFonts::FontSize15};

// The same numbering for the second set, MFontSize1..MFontSize15.
constexpr std::array<int IngredientFonts::*, 15> kIngredientMFonts{
    &IngredientFonts::MFontSize1,  &IngredientFonts::MFontSize2,  &IngredientFonts::MFontSize3,
    &IngredientFonts::MFontSize4,  &IngredientFonts::MFontSize5,  &IngredientFonts::MFontSize6,
    &IngredientFonts::MFontSize7,  &IngredientFonts::MFontSize8,  &IngredientFonts::MFontSize9,
    &IngredientFonts::MFontSize10, &IngredientFonts::MFontSize11, &IngredientFonts::MFontSize12,
    &IngredientFonts::MFontSize13, &IngredientFonts::MFontSize14, &IngredientFonts::MFontSize15};

constexpr std::array<int MessageFonts::*, 8> kMessageFonts{
    &MessageFonts::FontSize1, &MessageFonts::FontSize2, &MessageFonts::FontSize3,
    &MessageFonts::FontSize4, &MessageFonts::FontSize5, &MessageFonts::FontSize6,
    &MessageFonts::FontSize7, &MessageFonts::FontSize8};

constexpr std::array<int SHOPSettings::*, 3> kShopFonts{
    &SHOPSettings::FontSize1, &SHOPSettings::FontSize2, &SHOPSettings::FontSize3};

// Table for PSWD1..PSWD8, numbered like the font tables.
constexpr std::array<int PSWDSettings::*, 8> kPasswords{
    &PSWDSettings::PSWD1, &PSWDSettings::PSWD2, &PSWDSettings::PSWD3, &PSWDSettings::PSWD4,
    &PSWDSettings::PSWD5, &PSWDSettings::PSWD6, &PSWDSettings::PSWD7, &PSWDSettings::PSWD8};

// Renders a value in the text form of its type. Booleans become "true" or "false", DateTime uses
// the store's date-time text, and integers are printed in decimal. String leaves the switch and
// falls back to plain toString.
QString valueToText(const QVariant& value, SettingType type) {
    switch (type) {
    case SettingType::Boolean:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case SettingType::DateTime:
        return platform::SettingsStore::dateTimeToText(value.toDateTime());
    case SettingType::Integer:
        return QString::number(value.toInt());
    case SettingType::String:
        break;
    }
    return value.toString();
}

// Parses text with the store's parser for the type. A text that parser rejects yields nullopt,
// which setValueText reports as WrongForm. String accepts any text, including an empty one.
std::optional<QVariant> valueFromText(const QString& text, SettingType type) {
    using platform::SettingsStore;
    switch (type) {
    case SettingType::Boolean:
        if (const auto value = SettingsStore::booleanFromText(text))
            return QVariant(*value);
        return std::nullopt;
    case SettingType::DateTime:
        if (const auto value = SettingsStore::dateTimeFromText(text))
            return QVariant(*value);
        return std::nullopt;
    case SettingType::Integer:
        if (const auto value = SettingsStore::integerFromText(text))
            return QVariant(*value);
        return std::nullopt;
    case SettingType::String:
        break;
    }
    return QVariant(text);
}

// Describes the expected form; used only in the WrongForm message of setValueText.
QString typeName(SettingType type) {
    switch (type) {
    case SettingType::Boolean:
        return QStringLiteral("a boolean (true, false, 1 or 0)");
    case SettingType::DateTime:
        return QStringLiteral("a date and time (e.g. 2024-05-31T14:30:00.000)");
    case SettingType::Integer:
        return QStringLiteral("an integer");
    case SettingType::String:
        break;
    }
    return QStringLiteral("a text");
}

// "PLU/INGRIDIENT/FontSize1" -> key "PLU/INGRIDIENT", name "FontSize1".
const detail::ValueDef* defOfPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A path with no slash (-1) or one that starts with a slash (0) has no key, so it matches no
    // value.
    if (slash <= 0)
        return nullptr;
    QString key = path.left(slash);
    // Backslashes in the key become slashes before lookup, so "PLU\INGRIDIENT/FontSize1" finds the
    // same value. The name after the last slash is passed on unchanged.
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return detail::findDef(key, path.mid(slash + 1));
}

} // namespace

int SHOPSettings::fontSize(int line) const {
    return memberAt(*this, kShopFonts, line);
}

int IngredientFonts::fontSize(int line) const {
    return memberAt(*this, kIngredientFonts, line);
}

int IngredientFonts::mFontSize(int line) const {
    return memberAt(*this, kIngredientMFonts, line);
}

void IngredientFonts::setFontSize(int line, int code) {
    setMemberAt(*this, kIngredientFonts, line, code);
}

void IngredientFonts::setMFontSize(int line, int code) {
    setMemberAt(*this, kIngredientMFonts, line, code);
}

int MessageFonts::fontSize(int line) const {
    return memberAt(*this, kMessageFonts, line);
}

void MessageFonts::setFontSize(int line, int code) {
    setMemberAt(*this, kMessageFonts, line, code);
}

int PSWDSettings::password(int n) const {
    return memberAt(*this, kPasswords, n);
}

void PSWDSettings::setPassword(int n, int value) {
    setMemberAt(*this, kPasswords, n, value);
}

// Folds the on flag into the stored type. A line that is on stores its type; an off line stores 4
// when its type is 1, otherwise 1. Example: the default first line {1, off, 2} stores 4, matching
// SMESSTYPE1 4.
int ScrollLine::storedType() const {
    if (on)
        return type;
    return type == 1 ? 4 : 1;
}

int ScrollLine::storedSpeed() const {
    // Speeds 0 and 2 are stored as they are; any other value, including out-of-range ones, is
    // stored as 1.
    return speed == 0 || speed == 2 ? speed : 1;
}

// Reverse of storedType: 0..3 set the type and switch the line on, and 4 gives type 1 switched
// off. Any other value leaves both fields as they were.
void ScrollLine::applyStoredType(int value) {
    if (value >= 0 && value <= 3) {
        type = value;
        on = true;
    } else if (value == 4) {
        type = 1;
        on = false;
    }
}

void ScrollLine::applyStoredSpeed(int value) {
    if (value >= 0 && value <= 2)
        speed = value;
}

// Delegates with a default-constructed store, so both constructors share applyComputedDefaults.
Settings::Settings() : Settings(platform::SettingsStore()) {}

Settings::Settings(const platform::SettingsStore& store) : store_(store) {
    applyComputedDefaults();
}

// Fills the defaults that depend on the machine and the moment. Example: started at 14:30,
// UploadTime gets kDayZero's date with 14:30, and UploadDate gets today's date at 00:00.
void Settings::applyComputedDefaults() {
    const QString data = platform::dataDir();
    Communication.BASEDIR = data + QStringLiteral("/DATA");
    Communication.NETDIR = Communication.BASEDIR;
    Communication.INOUTDIR = data + QStringLiteral("/INOUTDIR");
    const QDateTime now = QDateTime::currentDateTime();
    Communication.UploadTime = QDateTime(kDayZero, now.time());
    Communication.UploadDate = QDateTime(now.date(), QTime(0, 0));
    // Takes the same midnight value, so the first start is today.
    Communication.StartReportDate = Communication.UploadDate;
    Communication.ShiftStart = QDateTime(kDayZero, QTime(0, 0));
    // The trailing slash lets callers append file names directly.
    RUN.STARTDIR = platform::executableDir() + QLatin1Char('/');
}

// Unlike the constructor, which only computes the directory paths, this also makes sure the
// directories exist.
Settings Settings::firstStartDefaults(const platform::SettingsStore& store) {
    Settings defaults(store);
    // A directory that cannot be made falls back to the data directory itself.
    const auto usable = [](const QString& path) {
        if (platform::ensureDir(path))
            return path;
        // The data directory is created for the fallback, but the result of that call is not
        // checked.
        platform::ensureDir(platform::dataDir());
        return platform::dataDir();
    };
    defaults.Communication.BASEDIR = usable(defaults.Communication.BASEDIR);
    // NETDIR is assigned again after BASEDIR so that it follows any fallback.
    defaults.Communication.NETDIR = defaults.Communication.BASEDIR;
    defaults.Communication.INOUTDIR = usable(defaults.Communication.INOUTDIR);
    return defaults;
}

void Settings::updateFieldFlags() {
    // Recomputes the flags from the three status bytes. It must run after any change of
    // STAT2B1..STAT2B3, or fieldFlag reads stale values.
    fieldFlags = deriveFieldFlags(PLU.STAT2B1, PLU.STAT2B2, PLU.STAT2B3);
}

void Settings::setSharedLabelWidth(int value) {
    // Both members are set together because the header treats them as one shared value.
    Packer.LabelWidth = value;
    Markirator.LabelWidth = value;
}

void Settings::setSharedNameAlgorithm(bool value) {
    Packer.m_iNameAlgorithm = value;
    Markirator.m_iNameAlgorithm = value;
}

const QList<SettingInfo>& Settings::knownValues() {
    // Built once, on the first call, in the order of the definition table; C++ guarantees this
    // static is initialized only once even with concurrent callers.
    static const QList<SettingInfo> values = [] {
        QList<SettingInfo> list;
        for (const detail::ValueDef& def : detail::valueDefs())
            list.append(def.info);
        return list;
    }();
    return values;
}

std::optional<SettingInfo> Settings::findValue(const QString& path) {
    // Lookup only; no in-memory value is read.
    if (const detail::ValueDef* def = defOfPath(path))
        return def->info;
    return std::nullopt;
}

std::optional<QString> Settings::valueText(const QString& path) const {
    const detail::ValueDef* def = defOfPath(path);
    if (!def)
        return std::nullopt;
    // Reads the member through the definition's getter and renders it by the definition's type.
    return valueToText(def->get(*this), def->info.type);
}

std::optional<QVariant> Settings::parseValueText(const QString& path, const QString& text) {
    const detail::ValueDef* def = defOfPath(path);
    // Static, so a text can be checked before any Settings object takes it.
    return def ? valueFromText(text, def->info.type) : std::nullopt;
}

Settings::SetResult Settings::setValueText(const QString& path, const QString& text,
                                           QString* message) {
    const detail::ValueDef* def = defOfPath(path);
    // message may be null; then a failure is reported only by the result code.
    const auto explain = [message](const QString& why) {
        if (message)
            *message = why;
    };
    if (!def) {
        explain(QStringLiteral("unknown settings value '%1'").arg(path));
        return SetResult::UnknownValue;
    }
    const std::optional<QVariant> value = valueFromText(text, def->info.type);
    if (!value) {
        // Example: "Communication/UploadInterval" with text "abc" gives
        // "Communication/UploadInterval needs an integer, not 'abc'".
        explain(QStringLiteral("%1 needs %2, not '%3'")
                    .arg(def->info.path(), typeName(def->info.type), text));
        return SetResult::WrongForm;
    }
    // The member is set before the write. On WriteFailed the in-memory value therefore already
    // holds the new value while the file does not.
    def->set(*this, *value);
    // Runs after every set, not only for the status bytes, so fieldFlags stays in step whichever
    // value changed.
    updateFieldFlags();
    // Writes only this one value to its key, not the whole key.
    if (!store_.writeValues(def->info.key, {platform::StoredValue{def->info.name, *value}})) {
        explain(QStringLiteral("cannot write %1: %2")
                    .arg(def->info.path(), store_.problems().join(QStringLiteral("; "))));
        takeStoreProblems();
        return SetResult::WriteFailed;
    }
    return SetResult::Ok;
}

QList<QPair<QString, QString>> Settings::dump() const {
    QList<QPair<QString, QString>> lines;
    // One line per definition, in table order, with the same text form that valueText gives.
    for (const detail::ValueDef& def : detail::valueDefs())
        lines.append({def.info.path(), valueToText(def.get(*this), def.info.type)});
    return lines;
}

} // namespace zendra::catalogue

// Settings: first-start defaults, reading every key into memory and the save
// operations and single-value writers. A missing value reads as its default; a
// value of the wrong form reads as its default and is listed in problems().
#include "catalogue/settings.h"

#include "catalogue/settings_table.h"

namespace zendra::catalogue {
namespace {

using detail::kAtStart;
using detail::kKeepWhenMissing;
using detail::ValueDef;

// Keeps an in-memory Settings object in step with a stored settings file, using the definition
// table from detail to decide which values each key holds. load() runs four steps in order: it
// writes first-start values for keys absent from the file, then reads the common keys, the object
// keys and the server options. Each read walks the definitions of one key and sets members from
// the file or from a defaults object. Save and Write methods copy members back through saveValues,
// which writes the chosen names of one key in a single call. Store problems and wrong-form values
// are added to problems_ only when not already listed, and lastFailure_ holds the most recent
// failure.
struct KeyText {
    const char* key;
    // Passed to fail() as the detail number beside text when this key cannot be read; UPLDFiles
    // carries 0.
    int number;
    const char* text;
};

// What a key that cannot be read shows (section "dm"), in reading order.
constexpr KeyText kObjectKeys[] = {
    {"SHOP", 195, "Error getting shop data"},
    {"SPECMESS", 197, "Error getting messages data"},
    {"MAINGROUP", 199, "Error getting groups data"},
    {"INGRIDIENT", 201, "Error getting ingredients data"},
    {"PLU", 203, "Error getting PLU data"},
    {"PLU/INGRIDIENT", 205, "Error getting PLU data"},
    {"PLU/SPECMESS", 207, "Error getting specmessages data"},
    {"PSWD", 191, "Error getting scale passwors data"},
    {"Packer", 185, "Error getting packer data"},
    {"Markirator", 188, "Error getting markirator data"},
    {"SCROLLMESSAGE", 183, "Error getting scrollmessage data"},
    {"UPLDFiles", 0, "Error getting upload settings data"},
};

// text-numbers writeErrors: dm 151-169/2 +1 "Error" "Error writing registry data"
// "Error writing registry data", one text number per key.
int writeErrorNumber(const QString& key) {
    // Position in this list sets the number: the i-th name, counting from zero, gets 151 + 2*i, so
    // "SHOP" gives 151, "PLU/SPECMESS" 155 and "PLU", sixth in the list, 161.
    static const char* const keys[] = {
        "SHOP", "SPECMESS", "PLU/SPECMESS", "INGRIDIENT", "PLU/INGRIDIENT",
        "PLU",  "PSWD",     "Packer",       "Markirator", "SCROLLMESSAGE"};
    int number = 151;
    for (const char* name : keys) {
        // Compared with case, unlike the table lookups. "plu", or any key not listed here such as
        // "Communication", "SMTPClient" or "UPLDFiles", falls through to 0.
        if (key == QLatin1String(name))
            return number;
        number += 2;
    }
    return 0;
}

// Shared text for every failed write from saveValues, whatever the key; only the number passed
// with it differs.
const QString kWriteErrorText = QStringLiteral("Error writing registry data");

// Names the expected form in the wrong-type message built by readKey; String, and any value
// outside the listed cases, gives "a text".
QString describeType(SettingType type) {
    switch (type) {
    case SettingType::Boolean:
        return QStringLiteral("a boolean");
    case SettingType::DateTime:
        return QStringLiteral("a date and time");
    case SettingType::Integer:
        return QStringLiteral("an integer");
    case SettingType::String:
        break;
    }
    return QStringLiteral("a text");
}

// Result of reading one value: the store's status, the value only when the read succeeded, and
// text holding the raw stored form, which readKey quotes when the form is wrong.
struct ReadOutcome {
    platform::ReadStatus status;
    QVariant value;
    QString text;
};

// Picks the store reader by the definition's declared type, so the value comes back already
// converted; a String definition, or any type not listed, is read as text.
ReadOutcome readStored(const platform::SettingsKey& key, const SettingInfo& info) {
    // Generic over each reader's result type; on any status other than ok the QVariant stays
    // empty, so callers must check status before using value.
    const auto outcome = [](const auto& read) {
        return ReadOutcome{read.status, read.ok() ? QVariant::fromValue(read.value) : QVariant(),
                           read.text};
    };
    switch (info.type) {
    case SettingType::Boolean:
        return outcome(key.readBoolean(info.name));
    case SettingType::DateTime:
        return outcome(key.readDateTime(info.name));
    case SettingType::Integer:
        return outcome(key.readInteger(info.name));
    case SettingType::String:
        break;
    }
    return outcome(key.readString(info.name));
}

} // namespace

// Merges the store's current problem list into problems_, skipping entries already present, so a
// store problem met on every re-read is listed once.
void Settings::takeStoreProblems() {
    for (const QString& problem : store_.problems()) {
        if (!problems_.contains(problem))
            problems_.append(problem);
    }
}

// text-lookup fail: dm +1 "Error"
void Settings::fail(int number, const QString& text, int detailNumber, const QString& detail) {
    // Builds the failure detail: the given detail first when it is not empty, then every problem
    // the store currently lists, one per line. The result replaces any earlier lastFailure_.
    QStringList lines;
    if (!detail.isEmpty())
        lines.append(detail);
    lines.append(store_.problems());
    lastFailure_ = SettingsFailure{number, text, detailNumber, lines.join(QLatin1Char('\n'))};
}

// Returns false only when the key is absent from the store; otherwise every definition of the key
// is visited. An ok read is taken as it is; a missing value flagged kKeepWhenMissing leaves the
// member untouched; anything else takes the value from defaults, and a wrong-form value is also
// listed in problems_.
bool Settings::readKey(const QString& key, const Settings& defaults) {
    const platform::SettingsKey stored = store_.readKey(key);
    takeStoreProblems();
    if (!stored.exists())
        return false;
    for (const ValueDef* def : detail::defsOfKey(key)) {
        const ReadOutcome read = readStored(stored, def->info);
        if (read.status == platform::ReadStatus::Ok) {
            def->set(*this, read.value);
            continue;
        }
        // AutoCreateGroup in Communication and AutoSplit, DefEAN128C and DefItogEAN128C in PLU
        // carry this flag, so their in-memory value survives a key that lacks them.
        if (read.status == platform::ReadStatus::Missing && (def->flags & kKeepWhenMissing))
            continue;
        // Any status other than Ok that reaches here, a plain Missing value included, ends with
        // the default.
        const QVariant fallback = def->get(defaults);
        if (read.status == platform::ReadStatus::WrongType) {
            // The message names the value's path, the raw stored text, the expected form from
            // describeType and the default's own text as defaults reports it.
            const QString problem =
                QStringLiteral("%1: '%2' is not %3; the default %4 is used")
                    .arg(def->info.path(), read.text, describeType(def->info.type),
                         *defaults.valueText(def->info.path()));
            if (!problems_.contains(problem)) // periodic re-reads report it once
                problems_.append(problem);
        }
        // Setting the fallback explicitly means a value removed from the file resets the member
        // instead of keeping what an earlier read left.
        def->set(*this, fallback);
    }
    return true;
}

// text-lookup readKeyReporting: dm +1 "Error"
bool Settings::readKeyReporting(const QString& key, const Settings& defaults, int number,
                                const QString& text) {
    if (readKey(key, defaults))
        return true;
    // Only an absent key reaches fail here; wrong-form values were already replaced by defaults
    // and do not fail the read.
    fail(number, text);
    return false;
}

// Names not found in the table for key are skipped without error, and lookup ignores case. The
// values found are written together in one writeValues call, in the order of names.
bool Settings::saveValues(const QString& key, const QStringList& names) {
    QList<platform::StoredValue> values;
    for (const QString& name : names) {
        if (const ValueDef* def = detail::findDef(key, name))
            values.append({def->info.name, def->get(*this)});
    }
    const bool ok = store_.writeValues(key, values);
    takeStoreProblems();
    // The number comes from writeErrorNumber, so a failed write of Communication, ServerOptions,
    // SMTPClient or UPLDFiles is reported with 0.
    if (!ok)
        fail(writeErrorNumber(key), kWriteErrorText);
    return ok;
}

// Writes every definition of the key, including those not written at first start.
bool Settings::saveKey(const QString& key) {
    QStringList names;
    for (const ValueDef* def : detail::defsOfKey(key))
        names.append(def->info.name);
    return saveValues(key, names);
}

// The first-start write comes before the reads so that keys it creates are present when read.
bool Settings::load() {
    // Each step runs even when an earlier one failed; the first failure is kept.
    std::optional<SettingsFailure> first;
    for (bool (Settings::*step)() : {&Settings::WriteDefaultSettings, &Settings::ReadCommonSettings,
                                     &Settings::ReadObjectSettings, &Settings::ReadServerOptions}) {
        // Each failing step overwrites lastFailure_, so the first one is copied aside. If
        // ReadCommonSettings fails with 225 and ReadObjectSettings then fails with 227, load
        // returns false and lastFailure_ carries 225.
        if (!(this->*step)() && !first)
            first = lastFailure_;
    }
    if (first)
        lastFailure_ = *first;
    return !first;
}

// Tests each key of keyOrder against the store and, for absent keys only, collects the kAtStart
// values from firstStartDefaults. A key that exists is left alone even when it lacks some values.
bool Settings::WriteDefaultSettings() {
    const Settings defaults = firstStartDefaults(store_);
    QList<platform::KeyValues> missing;
    QStringList missingNames;
    for (const QString& key : detail::keyOrder()) {
        // Judged on the file as it was before this pass; all missing keys are
        // then written in one update.
        const bool exists = store_.keyExists(key);
        takeStoreProblems();
        // Checked after every existence test, so a store found unusable at any key stops the pass
        // before anything is written.
        if (!store_.isUsable()) {
            // An unreadable file is never overwritten with defaults.
            fail(223, QStringLiteral("Parameters initialization"));
            return false;
        }
        if (exists)
            continue;
        // An absent key with no kAtStart values still gets an entry, with an empty value list.
        platform::KeyValues values{key, {}};
        for (const ValueDef* def : detail::defsOfKey(key)) {
            if (def->flags & kAtStart)
                values.values.append({def->info.name, def->get(defaults)});
        }
        missing.append(values);
        missingNames.append(key);
    }
    // With no missing keys nothing is written and the step succeeds. On a failed write the detail
    // names the keys, e.g. "keys SHOP, PLU cannot be written".
    if (missing.isEmpty() || store_.writeKeys(missing))
        return true;
    takeStoreProblems();
    fail(223, QStringLiteral("Parameters initialization"), 0,
         QStringLiteral("keys %1 cannot be written").arg(missingNames.join(QStringLiteral(", "))));
    return false;
}

// Both keys report with 225 and the same text, so when both fail lastFailure_ holds the SMTPClient
// failure, which is recorded last.
bool Settings::ReadCommonSettings() {
    const Settings defaults = firstStartDefaults(store_);
    const QString text = QStringLiteral("Reading common software parameters");
    bool ok = readKeyReporting(QStringLiteral("Communication"), defaults, 225, text);
    // Read first here; the PLU key overrides them when it has them.
    PLU.DefEAN128C = Communication.DefEAN128C;
    PLU.DefItogEAN128C = Communication.DefItogEAN128C;
    // The read is placed before && so SMTPClient is read even when Communication failed.
    ok = readKeyReporting(QStringLiteral("SMTPClient"), defaults, 225, text) && ok;
    return ok;
}

bool Settings::ReadObjectSettings() {
    // Fallbacks here come from a Settings built on the store, not from firstStartDefaults as in
    // ReadCommonSettings.
    const Settings defaults(store_);
    for (const KeyText& entry : kObjectKeys) {
        const QString key = QString::fromLatin1(entry.key);
        // Snapshot taken before each key; it is used only to restore PLU's name-line fonts.
        const PLUSettings before = PLU;
        // The first key that cannot be read stops the pass: later keys in kObjectKeys are not read
        // and keep their current values. The failing key's own number and text become the failure
        // detail.
        if (!readKey(key, defaults)) {
            fail(227, QStringLiteral("Reading common object parameters"), entry.number,
                 QString::fromLatin1(entry.text));
            return false;
        }
        if (key == QLatin1String("PLU")) {
            // With automatic names the name-line fonts are not taken from the file.
            if (PLU.AutoCommodity) {
                PLU.FontSize1 = before.FontSize1;
                PLU.FontSize2 = before.FontSize2;
                PLU.FontSize3 = before.FontSize3;
                PLU.FontSize4 = before.FontSize4;
            }
            // PLU's DefEAN128C pair is kKeepWhenMissing, so when the PLU key lacks them they keep
            // what ReadCommonSettings copied from Communication, and this copy hands the same
            // values back.
            Communication.DefEAN128C = PLU.DefEAN128C;
            Communication.DefItogEAN128C = PLU.DefItogEAN128C;
            updateFieldFlags();
        } else if (key == QLatin1String("Packer")) {
            // Packer is read before Markirator, so after a full pass the shared width and name
            // algorithm are Markirator's.
            setSharedLabelWidth(Packer.LabelWidth);
            setSharedNameAlgorithm(Packer.m_iNameAlgorithm);
        } else if (key == QLatin1String("Markirator")) {
            setSharedLabelWidth(Markirator.LabelWidth);
            setSharedNameAlgorithm(Markirator.m_iNameAlgorithm);
            // A default-constructed MarkiratorSettings supplies the label names used in place of
            // blank stored ones.
            const MarkiratorSettings names;
            for (auto [value, fallback] :
                 {std::pair{&Markirator.PiecePluLable, &names.PiecePluLable},
                  std::pair{&Markirator.WeightPluLable, &names.WeightPluLable},
                  std::pair{&Markirator.PieceTotal1Lable, &names.PieceTotal1Lable},
                  std::pair{&Markirator.WeightTotal1Lable, &names.WeightTotal1Lable},
                  std::pair{&Markirator.PieceTotal2Lable, &names.PieceTotal2Lable},
                  std::pair{&Markirator.WeightTota21Lable, &names.WeightTota21Lable}}) {
                // Whitespace-only names count as blank, so "  " is replaced as well.
                if (value->trimmed().isEmpty())
                    *value = *fallback;
            }
        }
    }
    return true;
}

// An absent ServerOptions key is first created holding only AutoLogon, set to its
// default-constructed value. The other values then fall back to defaults in readKey. Nothing is
// written when the store is unusable.
bool Settings::ReadServerOptions() {
    const QString key = QStringLiteral("ServerOptions");
    const bool exists = store_.keyExists(key);
    takeStoreProblems();
    if (!exists && store_.isUsable()) {
        const ServerOptionsSettings initial;
        ServerOptions.AutoLogon = initial.AutoLogon;
        // Whether this write succeeds does not decide the result; the read below does.
        saveValues(key, {QStringLiteral("AutoLogon")});
    }
    const Settings defaults(store_);
    if (readKey(key, defaults))
        return true;
    // Uses number 0 and no detail beyond the store's problems.
    fail(0, QStringLiteral("Error getting server options"));
    return false;
}

bool Settings::SaveSHOP() {
    return saveKey(QStringLiteral("SHOP"));
}

bool Settings::SaveSPECMESS() {
    return saveKey(QStringLiteral("SPECMESS"));
}

bool Settings::SavePLU_SPECMESS() {
    return saveKey(QStringLiteral("PLU/SPECMESS"));
}

bool Settings::SaveINGRIDIENT() {
    return saveKey(QStringLiteral("INGRIDIENT"));
}

bool Settings::SavePLU_INGRIDIENT() {
    return saveKey(QStringLiteral("PLU/INGRIDIENT"));
}

// Mirrors the PLU DefEAN128C pair into Communication and refreshes field flags before saving. The
// Communication key then gets only AutoProp, and gets nothing when the PLU write fails, because &&
// stops there.
bool Settings::SavePLU() {
    Communication.DefEAN128C = PLU.DefEAN128C;
    Communication.DefItogEAN128C = PLU.DefItogEAN128C;
    updateFieldFlags();
    return saveKey(QStringLiteral("PLU")) &&
           saveValues(QStringLiteral("Communication"), {QStringLiteral("AutoProp")});
}

bool Settings::SavePSWD() {
    return saveKey(QStringLiteral("PSWD"));
}

bool Settings::SavePacker() {
    setSharedLabelWidth(Packer.LabelWidth);
    setSharedNameAlgorithm(Packer.m_iNameAlgorithm);
    return saveKey(QStringLiteral("Packer"));
}

bool Settings::SaveMarkirator() {
    setSharedLabelWidth(Markirator.LabelWidth);
    setSharedNameAlgorithm(Markirator.m_iNameAlgorithm);
    return saveKey(QStringLiteral("Markirator"));
}

bool Settings::SaveSCROLLMESSAGE() {
    return saveKey(QStringLiteral("SCROLLMESSAGE"));
}

bool Settings::SaveUPLDFiles() {
    return saveKey(QStringLiteral("UPLDFiles"));
}

// Writes every Communication value except the three directory values, which have their own Save
// methods. The DefEAN128C pair is copied into PLU in memory, the reverse direction of SavePLU.
bool Settings::SaveCommunication() {
    QStringList names;
    for (const ValueDef* def : detail::defsOfKey(QStringLiteral("Communication"))) {
        const QString& name = def->info.name;
        if (name != QLatin1String("BASEDIR") && name != QLatin1String("NETDIR") &&
            name != QLatin1String("INOUTDIR"))
            names.append(name);
    }
    PLU.DefEAN128C = Communication.DefEAN128C;
    PLU.DefItogEAN128C = Communication.DefItogEAN128C;
    return saveValues(QStringLiteral("Communication"), names);
}

bool Settings::SaveServerOptions() {
    return saveKey(QStringLiteral("ServerOptions"));
}

bool Settings::SaveSMTPClient() {
    return saveKey(QStringLiteral("SMTPClient"));
}

// Each directory value is written alone, leaving the rest of Communication as stored.
bool Settings::SaveBASEDIR() {
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("BASEDIR")});
}

bool Settings::SaveNETDIR() {
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("NETDIR")});
}

bool Settings::SaveINOUTDIR() {
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("INOUTDIR")});
}

// Each Write method sets one member and writes only that value, so other unsaved changes in the
// same key stay unsaved.
bool Settings::WriteIngStrLength(int value) {
    PLU.IngStrLength = value;
    return saveValues(QStringLiteral("PLU"), {QStringLiteral("IngStrLength")});
}

bool Settings::WriteReportAfterIMP(bool value) {
    PLU.ReportAfterIMP = value;
    return saveValues(QStringLiteral("PLU"), {QStringLiteral("ReportAfterIMP")});
}

bool Settings::WriteTransReportAfterIMP(bool value) {
    PLU.TransReportAfterIMP = value;
    return saveValues(QStringLiteral("PLU"), {QStringLiteral("TransReportAfterIMP")});
}

bool Settings::WriteDI90Report(bool value) {
    Communication.DI90Report = value;
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("DI90Report")});
}

bool Settings::WriteShiftStart(const QDateTime& value) {
    Communication.ShiftStart = value;
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("ShiftStart")});
}

// Sets both upload fields and writes them in one call, so the store receives date and flag
// together.
bool Settings::WriteUploadDate(const QDateTime& when) {
    Communication.UploadDate = when;
    Communication.TodayUploading = true;
    return saveValues(QStringLiteral("Communication"),
                      {QStringLiteral("UploadDate"), QStringLiteral("TodayUploading")});
}

// Clears the flag only; UploadDate keeps its stored value.
bool Settings::WriteTodayUploadingFalse() {
    Communication.TodayUploading = false;
    return saveValues(QStringLiteral("Communication"), {QStringLiteral("TodayUploading")});
}

// Reads through this object's store rather than from the PLU.BarFormat member, so it returns what
// is stored now.
int Settings::ReadBarFormat() const {
    return ReadBarFormat(store_);
}

// Static form for callers without a Settings object. Any read that is not ok, whether missing or
// of the wrong form, gives 0.
int Settings::ReadBarFormat(const platform::SettingsStore& store) {
    const platform::SettingRead<int> read =
        store.readInteger(QStringLiteral("Plu"), QStringLiteral("BarFormat"));
    return read.ok() ? read.value : 0;
}

} // namespace zendra::catalogue

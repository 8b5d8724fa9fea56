// The table of every settings value and the generic access built on it
// (command line get/set, dumps).
#include "catalogue/settings_table.h"

#include <type_traits>

namespace zendra::catalogue::detail {
namespace {

// Describes every stored settings value once, as a ValueDef holding its key, stored name, type,
// flags and a getter and setter bound to one Settings member, and serves lookups over that list.
// The VALUE and SCROLL macros build the definitions in buildSpecs. valueDefs regroups them once,
// in keyOrder's key order, into a static list that lives for the rest of the program. defsOfKey
// and findDef search that list without regard to case and return pointers into it, which the read,
// first-start and save code of Settings walks to move values between members and the store.
template <typename T> constexpr SettingType settingTypeOf() {
    // Resolved at compile time, so each VALUE entry's SettingType follows the member's declared
    // type: a QString member becomes String, int becomes Integer and bool becomes Boolean.
    if constexpr (std::is_same_v<T, QString>)
        return SettingType::String;
    else if constexpr (std::is_same_v<T, int>)
        return SettingType::Integer;
    else if constexpr (std::is_same_v<T, bool>)
        return SettingType::Boolean;
    else {
        // Any other member type, a double for instance, stops the build here instead of being
        // stored under a wrong type.
        static_assert(std::is_same_v<T, QDateTime>, "unsupported settings member type");
        // Reached only when T is QDateTime.
        return SettingType::DateTime;
    }
}

// Inverse of the getters in VALUE: turns a value read from the store, or a default's QVariant,
// back into the member's type. The last branch covers bool, the only type left once settingTypeOf
// has accepted the member. Conversion follows QVariant's rules, so an int member given text that
// is not a number gets 0.
template <typename T> T fromStored(const QVariant& value) {
    if constexpr (std::is_same_v<T, QDateTime>)
        return value.toDateTime();
    else if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, int>)
        return value.toInt();
    else
        return value.toBool();
}

// Turns the table's Latin-1 literals into a SettingInfo, keeping only the kAtStart bit in it. For
// example, AutoSplit in PLU, flagged kKeepWhenMissing alone, gets false there. The full flags
// travel separately in the ValueDef, where readKey and the first-start pass test them.
SettingInfo info(const char* key, const char* name, SettingType type, unsigned flags) {
    return SettingInfo{QString::fromLatin1(key), QString::fromLatin1(name), type,
                       (flags & kAtStart) != 0};
}

// Yields the plain type of one Settings member without needing an object: MEMBER_TYPE(PLU,
// FontSize1) is the declared type of PLU.FontSize1 with const and reference removed. It feeds both
// settingTypeOf and fromStored, so the stored type and the conversion always agree.
#define MEMBER_TYPE(MEMBER, NAME)                                                                  \
    std::remove_cvref_t<decltype(std::declval<Settings&>().MEMBER.NAME)>

// The stored name is the member name stringized by #NAME, so renaming a member renames its stored
// value. KEY is the stored section and may differ from MEMBER, as "PLU/INGRIDIENT" does from
// PLU_INGRIDIENT. The getter wraps the member in a QVariant, and the setter converts back through
// fromStored.
#define VALUE(KEY, MEMBER, NAME, FLAGS)                                                            \
    ValueDef {                                                                                     \
        info(KEY, #NAME, settingTypeOf<MEMBER_TYPE(MEMBER, NAME)>(), FLAGS), FLAGS,                \
            [](const Settings& s) { return QVariant::fromValue(s.MEMBER.NAME); },                  \
            [](Settings& s, const QVariant& v) {                                                   \
                s.MEMBER.NAME = fromStored<MEMBER_TYPE(MEMBER, NAME)>(v);                          \
            }                                                                                      \
    }

// Scroll-message lines are kept as type/on/speed and stored in their coded form.
#define SCROLL(N)                                                                                  \
    ValueDef{info("SCROLLMESSAGE", "SMESSTYPE" #N, SettingType::Integer, kAtStart), kAtStart,      \
             [](const Settings& s) { return QVariant(s.SCROLLMESSAGE.line(N).storedType()); },     \
             [](Settings& s, const QVariant& v) {                                                  \
                 s.SCROLLMESSAGE.line(N).applyStoredType(v.toInt());                               \
             }},                                                                                   \
        ValueDef {                                                                                 \
        info("SCROLLMESSAGE", "SMESSSPEED" #N, SettingType::Integer, kAtStart), kAtStart,          \
            [](const Settings& s) { return QVariant(s.SCROLLMESSAGE.line(N).storedSpeed()); },     \
            [](Settings& s, const QVariant& v) {                                                   \
                s.SCROLLMESSAGE.line(N).applyStoredSpeed(v.toInt());                               \
            }                                                                                      \
    }

// Lists every definition with its flags. kAtStart values are written when WriteDefaultSettings
// creates their absent key. kKeepWhenMissing values keep their in-memory value when the stored key
// lacks them. Values flagged 0 are neither written at first start nor kept, so an absent one takes
// the default. SCROLL(1) to SCROLL(3) add two Integer definitions each, SMESSTYPE and SMESSSPEED,
// whose stored form passes through line(N). Order inside a key becomes the read and write order;
// order across keys does not matter, since valueDefs regroups by keyOrder.
QList<ValueDef> buildSpecs() {
    return {
        VALUE("Communication", Communication, INOUTDIR, kAtStart),
        VALUE("Communication", Communication, Upload, kAtStart),
        VALUE("Communication", Communication, UploadInterval, kAtStart),
        VALUE("Communication", Communication, NETDIR, kAtStart),
        VALUE("Communication", Communication, BASEDIR, kAtStart),
        VALUE("Communication", Communication, Updated, kAtStart),
        VALUE("Communication", Communication, Interval, kAtStart),
        VALUE("Communication", Communication, AutoProp, kAtStart),
        VALUE("Communication", Communication, RewriteName, kAtStart),
        VALUE("Communication", Communication, ImportFormat, kAtStart),
        VALUE("Communication", Communication, ArticulField, kAtStart),
        VALUE("Communication", Communication, SymbolCode, kAtStart),
        VALUE("Communication", Communication, FileMask, kAtStart),
        VALUE("Communication", Communication, Login, kAtStart),
        VALUE("Communication", Communication, Parol, kAtStart),
        VALUE("Communication", Communication, UserLogin, kAtStart),
        VALUE("Communication", Communication, UserParol, kAtStart),
        VALUE("Communication", Communication, UploadTime, kAtStart),
        VALUE("Communication", Communication, UploadDate, kAtStart),
        VALUE("Communication", Communication, StartReportDate, kAtStart),
        VALUE("Communication", Communication, TodayUploading, kAtStart),
        VALUE("Communication", Communication, UploadAfterImport, kAtStart),
        VALUE("Communication", Communication, UploadOnTime, kAtStart),
        VALUE("Communication", Communication, AutoBinding, kAtStart),
        VALUE("Communication", Communication, EnableBackup, kAtStart),
        VALUE("Communication", Communication, GroupToDVC, kAtStart),
        VALUE("Communication", Communication, ClearScales, kAtStart),
        VALUE("Communication", Communication, WriteEmptyIngr, kAtStart),
        VALUE("Communication", Communication, WarnOnEmptyUseBy, kAtStart),
        VALUE("Communication", Communication, DelayBtwFiles, kAtStart),
        VALUE("Communication", Communication, AutoCreateGroup, kAtStart | kKeepWhenMissing),
        VALUE("Communication", Communication, cbIngInPlu, 0),
        VALUE("Communication", Communication, MarkImport, 0),
        VALUE("Communication", Communication, DefEAN128C, 0),
        VALUE("Communication", Communication, DefItogEAN128C, 0),
        VALUE("Communication", Communication, ImportSellTime, 0),
        VALUE("Communication", Communication, DontImportSellDay, 0),
        VALUE("Communication", Communication, ImpDateAsUseTill, 0),
        VALUE("Communication", Communication, DontUploadZeroPrice, 0),
        VALUE("Communication", Communication, ConfirmNewPlu, 0),
        VALUE("Communication", Communication, ImportLabelFormat, 0),
        VALUE("Communication", Communication, DisableLock, 0),
        VALUE("Communication", Communication, ChangedOnly, 0),
        VALUE("Communication", Communication, FullUploadEvery, 0),
        VALUE("Communication", Communication, FiliaxServer, 0),
        VALUE("Communication", Communication, ImportBarcodeFormat, 0),
        VALUE("Communication", Communication, DI90Report, 0),
        VALUE("Communication", Communication, ShiftStart, 0),
        VALUE("Communication", Communication, DatabaseURL, 0),
        VALUE("Communication", Communication, ParallelDevices, 0),
        VALUE("ServerOptions", ServerOptions, AutoLogon, kAtStart),
        VALUE("ServerOptions", ServerOptions, ServiceLogin, kAtStart),
        VALUE("ServerOptions", ServerOptions, ServicePassword, kAtStart),
        VALUE("ServerOptions", ServerOptions, InitialAdminPassword, kAtStart),
        VALUE("ServerOptions", ServerOptions, HttpListen, 0),
        VALUE("ServerOptions", ServerOptions, HttpCertificate, 0),
        VALUE("ServerOptions", ServerOptions, HttpKey, 0),
        VALUE("ServerOptions", ServerOptions, HttpMetricsToken, 0),
        VALUE("ServerOptions", ServerOptions, HttpRequestTimeout, 0),
        VALUE("ServerOptions", ServerOptions, HttpIdleTimeout, 0),
        VALUE("ServerOptions", ServerOptions, HttpMaxConnections, 0),
        VALUE("ServerOptions", ServerOptions, HttpSessionTimeout, 0),
        VALUE("UPLDFiles", UPLDFiles, SHP, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, SMG, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, DEP, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, MGR, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, ING, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, COM, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, PRN, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, SCROLLMSG, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, LOG, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, KBRD, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, OPR, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, PICT, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, PSCROLL, kAtStart),
        VALUE("UPLDFiles", UPLDFiles, SYNC, kAtStart),
        VALUE("SMTPClient", SMTPClient, SMTPSocketPort, kAtStart),
        VALUE("SMTPClient", SMTPClient, SMTPIPAdress, kAtStart),
        VALUE("SMTPClient", SMTPClient, OutGoingMail, kAtStart),
        VALUE("SMTPClient", SMTPClient, AbonentMail, kAtStart),
        VALUE("SMTPClient", SMTPClient, AbonentMail2, kAtStart),
        VALUE("SMTPClient", SMTPClient, EnableSMTPMessage, kAtStart),
        VALUE("SMTPClient", SMTPClient, EnableSUCCMESS, kAtStart),
        VALUE("SHOP", SHOP, FontSize1, kAtStart),
        VALUE("SHOP", SHOP, FontSize2, kAtStart),
        VALUE("SHOP", SHOP, FontSize3, kAtStart),
        VALUE("MAINGROUP", MAINGROUP, FontSize, kAtStart),
        VALUE("DEPART", DEPART, FontSize, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize1, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize2, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize3, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize4, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize5, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize6, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize7, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize8, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize9, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize10, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize11, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize12, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize13, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize14, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, FontSize15, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize1, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize2, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize3, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize4, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize5, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize6, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize7, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize8, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize9, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize10, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize11, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize12, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize13, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize14, kAtStart),
        VALUE("INGRIDIENT", INGRIDIENT, MFontSize15, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize1, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize2, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize3, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize4, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize5, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize6, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize7, kAtStart),
        VALUE("SPECMESS", SPECMESS, FontSize8, kAtStart),
        VALUE("PLU", PLU, STATB1, kAtStart),
        VALUE("PLU", PLU, STATB2, kAtStart),
        VALUE("PLU", PLU, STAT2B1, kAtStart),
        VALUE("PLU", PLU, STAT2B2, kAtStart),
        VALUE("PLU", PLU, STAT2B3, kAtStart),
        VALUE("PLU", PLU, SENDFILES, kAtStart),
        VALUE("PLU", PLU, IND, kAtStart),
        VALUE("PLU", PLU, ID, kAtStart),
        VALUE("PLU", PLU, AutoCommodity, kAtStart),
        VALUE("PLU", PLU, m_iNameAlgorithm, kAtStart),
        VALUE("PLU", PLU, ReportAfterIMP, kAtStart),
        VALUE("PLU", PLU, TransReportAfterIMP, kAtStart),
        VALUE("PLU", PLU, LongBarCode, kAtStart),
        VALUE("PLU", PLU, BarPrefix, kAtStart),
        VALUE("PLU", PLU, OrderType, kAtStart),
        VALUE("PLU", PLU, TreeOrderType, kAtStart),
        VALUE("PLU", PLU, FontSize, kAtStart),
        VALUE("PLU", PLU, BarFormat, kAtStart),
        VALUE("PLU", PLU, LabelWidth, kAtStart),
        VALUE("PLU", PLU, FontSize1, kAtStart),
        VALUE("PLU", PLU, FontSize2, kAtStart),
        VALUE("PLU", PLU, FontSize3, kAtStart),
        VALUE("PLU", PLU, FontSize4, kAtStart),
        VALUE("PLU", PLU, FontSizeM1, kAtStart),
        VALUE("PLU", PLU, FontSizeM2, kAtStart),
        VALUE("PLU", PLU, FontSizeM3, kAtStart),
        VALUE("PLU", PLU, IngStrLength, kAtStart),
        VALUE("PLU", PLU, AutoSplit, kKeepWhenMissing),
        VALUE("PLU", PLU, SplitSymbol, 0),
        VALUE("PLU", PLU, DefEAN128C, kKeepWhenMissing),
        VALUE("PLU", PLU, DefItogEAN128C, kKeepWhenMissing),
        VALUE("PLU", PLU, EAN128C10, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize1, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize2, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize3, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize4, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize5, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize6, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize7, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize8, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize9, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize10, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize11, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize12, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize13, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize14, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, FontSize15, 0),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize1, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize2, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize3, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize4, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize5, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize6, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize7, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize8, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize9, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize10, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize11, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize12, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize13, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize14, kAtStart),
        VALUE("PLU/INGRIDIENT", PLU_INGRIDIENT, MFontSize15, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize1, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize2, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize3, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize4, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize5, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize6, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize7, kAtStart),
        VALUE("PLU/SPECMESS", PLU_SPECMESS, FontSize8, kAtStart),
        VALUE("Packer", Packer, UserName, kAtStart),
        VALUE("Packer", Packer, Password, kAtStart),
        VALUE("Packer", Packer, FTPPLUFileName, kAtStart),
        VALUE("Packer", Packer, FTPIngrFileName, kAtStart),
        VALUE("Packer", Packer, BarPrefix, kAtStart),
        VALUE("Packer", Packer, BarcodeFormat, kAtStart),
        VALUE("Packer", Packer, BarcodeFormat2, 0),
        VALUE("Packer", Packer, LFormat, kAtStart),
        VALUE("Packer", Packer, LabelWidth, kAtStart),
        VALUE("Packer", Packer, INGRFontSize, kAtStart),
        VALUE("Packer", Packer, m_iNameAlgorithm, kAtStart),
        VALUE("Packer", Packer, TextCentered, kAtStart),
        VALUE("Packer", Packer, RezeroPackReport, 0),
        VALUE("Packer", Packer, IStringLength, kAtStart),
        VALUE("Packer", Packer, LabelFormatFromPLU, 0),
        VALUE("Packer", Packer, LoadSpecMessages, 0),
        VALUE("Packer", Packer, FTPPort, 0),
        VALUE("Markirator", Markirator, BarPrefix, kAtStart),
        VALUE("Markirator", Markirator, BarcodeFormat, kAtStart),
        VALUE("Markirator", Markirator, LFormat, kAtStart),
        VALUE("Markirator", Markirator, LabelWidth, kAtStart),
        VALUE("Markirator", Markirator, INGRFontSize, kAtStart),
        VALUE("Markirator", Markirator, m_iNameAlgorithm, kAtStart),
        VALUE("Markirator", Markirator, TextCentered, kAtStart),
        VALUE("Markirator", Markirator, IStringLength, kAtStart),
        VALUE("Markirator", Markirator, Distance, kAtStart),
        VALUE("Markirator", Markirator, ConvSpeed, kAtStart),
        VALUE("Markirator", Markirator, AXSpeed, kAtStart),
        VALUE("Markirator", Markirator, Restart, 0),
        VALUE("Markirator", Markirator, RestartDelay, 0),
        VALUE("Markirator", Markirator, PiecePluLable, 0),
        VALUE("Markirator", Markirator, WeightPluLable, 0),
        VALUE("Markirator", Markirator, PieceTotal1Lable, 0),
        VALUE("Markirator", Markirator, WeightTotal1Lable, 0),
        VALUE("Markirator", Markirator, PieceTotal2Lable, 0),
        VALUE("Markirator", Markirator, WeightTota21Lable, 0),
        VALUE("Markirator", Markirator, Ean13Piece, 0),
        VALUE("Markirator", Markirator, Ean13Weight, 0),
        VALUE("Markirator", Markirator, Hi700LabelFormatFromPLU, 0),
        VALUE("Markirator", Markirator, TotalsProgram, 0),
        SCROLL(1),
        SCROLL(2),
        SCROLL(3),
        VALUE("RUN", RUN, STARTDIR, kAtStart),
        VALUE("PSWD", PSWD, PSWD1, kAtStart),
        VALUE("PSWD", PSWD, PSWD2, kAtStart),
        VALUE("PSWD", PSWD, PSWD3, kAtStart),
        VALUE("PSWD", PSWD, PSWD4, kAtStart),
        VALUE("PSWD", PSWD, PSWD5, kAtStart),
        VALUE("PSWD", PSWD, PSWD6, kAtStart),
        VALUE("PSWD", PSWD, PSWD7, kAtStart),
        VALUE("PSWD", PSWD, PSWD8, kAtStart),
    };
}

#undef SCROLL
#undef VALUE
#undef MEMBER_TYPE

} // namespace

// Fixes the key order of the first-start pass and of valueDefs' grouping. Every key used in
// buildSpecs must appear here, or valueDefs drops its definitions, leaving nothing to read, write
// or default for that key.
const QStringList& keyOrder() {
    // PLU comes before its sub-keys: a sub-key makes its parent exist.
    static const QStringList order{QStringLiteral("Communication"),
                                   QStringLiteral("ServerOptions"),
                                   QStringLiteral("UPLDFiles"),
                                   QStringLiteral("SMTPClient"),
                                   QStringLiteral("SHOP"),
                                   QStringLiteral("MAINGROUP"),
                                   QStringLiteral("DEPART"),
                                   QStringLiteral("INGRIDIENT"),
                                   QStringLiteral("SPECMESS"),
                                   QStringLiteral("PLU"),
                                   QStringLiteral("PLU/INGRIDIENT"),
                                   QStringLiteral("PLU/SPECMESS"),
                                   QStringLiteral("Packer"),
                                   QStringLiteral("Markirator"),
                                   QStringLiteral("SCROLLMESSAGE"),
                                   QStringLiteral("RUN"),
                                   QStringLiteral("PSWD")};
    // Built on first call and returned by reference, so callers may hold the reference for the
    // rest of the program.
    return order;
}

// Returns the whole definition list grouped by key in keyOrder order, with each key's definitions
// in their buildSpecs order. All Communication definitions therefore come first, in table order,
// followed by those of ServerOptions.
const QList<ValueDef>& valueDefs() {
    // A static local, initialized once even when first calls race, and never changed afterwards,
    // which keeps the pointers handed out by defsOfKey and findDef valid.
    static const QList<ValueDef> specs = [] {
        // The definitions as written in buildSpecs, before regrouping.
        QList<ValueDef> all = buildSpecs();
        QList<ValueDef> ordered;
        // One scan of the whole table per key, 17 passes in all, paid once.
        for (const QString& key : keyOrder()) {
            for (const ValueDef& def : all) {
                // Exact, case-sensitive match, unlike the lookups below: a definition whose key is
                // spelled differently from keyOrder, even only in case, is dropped here.
                if (def.info.key == key)
                    ordered.append(def);
            }
        }
        return ordered;
    }();
    return specs;
}

// Returns pointers into the static list, in table order. The key must match as a whole, ignoring
// case, so "plu" finds the PLU definitions but not those of "PLU/INGRIDIENT". An unknown key gives
// an empty list, on which readKey sets nothing and saveKey writes an empty value list.
QList<const ValueDef*> defsOfKey(const QString& key) {
    QList<const ValueDef*> result;
    // Linear scan on each call; readKey, saveKey and WriteDefaultSettings each call this once per
    // key.
    for (const ValueDef& def : valueDefs()) {
        if (def.info.key.compare(key, Qt::CaseInsensitive) == 0)
            result.append(&def);
    }
    return result;
}

// Returns the first definition whose key and name both match, ignoring case, so ("communication",
// "basedir") finds Communication/BASEDIR. Returns nullptr when nothing matches, which saveValues
// treats as a name to skip.
const ValueDef* findDef(const QString& key, const QString& name) {
    // Linear scan; saveValues calls this once per requested name.
    for (const ValueDef& def : valueDefs()) {
        if (def.info.key.compare(key, Qt::CaseInsensitive) == 0 &&
            def.info.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    }
    return nullptr;
}

} // namespace zendra::catalogue::detail

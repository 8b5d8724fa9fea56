// The application's settings: one struct per settings key, one member per value,
// with the defaults of a first start. The data module reads them all at start and
// every other part of the program reads the in-memory values; the settings dialogs
// change members and call the save operation of the key.
//
// Threads: an object is used by one thread at a time. Job threads take a copy
// (cheap: implicitly shared strings) and read it. Writes from several threads or
// processes are safe because every store access opens the file on its own.
#pragma once

#include "catalogue/stat_reg.h"
#include "platform/settings_store.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zendra::catalogue {

// Most scales one job serves at the same time (Communication/ParallelDevices).
inline constexpr int kMaxParallelDevices = 32;
// Longest period of Communication/FullUploadEvery the settings window offers
// (hours: four weeks).
inline constexpr int kMaxFullUploadEvery = 672;

// Key `Communication`: general operation.
struct CommunicationSettings {
    QString INOUTDIR; // default: <data dir>/INOUTDIR, created when missing
    bool Upload = false;
    int UploadInterval = 30;
    QString NETDIR;  // default: same as BASEDIR
    QString BASEDIR; // default: <data dir>/DATA, created when missing
    bool Updated = true;
    int Interval = 5;
    bool AutoProp = false;
    bool RewriteName = false;
    int ImportFormat = 2;
    int ArticulField = 0;
    int SymbolCode = 0;
    QString FileMask = QStringLiteral("*.txt");
    QString Login;
    QString Parol;
    QString UserLogin;
    QString UserParol;
    QDateTime UploadTime;      // time of day (date part 1899-12-30)
    QDateTime UploadDate;      // last run of the scheduled upload
    QDateTime StartReportDate; // date of first start
    bool TodayUploading = false;
    bool UploadAfterImport = true;
    bool UploadOnTime = false;
    bool AutoBinding = true;
    bool EnableBackup = false;
    bool GroupToDVC = false;
    bool ClearScales = false;
    bool WriteEmptyIngr = false;
    bool WarnOnEmptyUseBy = false;
    int DelayBtwFiles = 2;
    bool AutoCreateGroup = false; // a missing value leaves it unchanged
    bool cbIngInPlu = true;
    bool MarkImport = false;
    QString DefEAN128C; // mirrors PLU.DefEAN128C (the PLU key wins when present)
    QString DefItogEAN128C;
    bool ImportSellTime = false;
    bool DontImportSellDay = false;
    bool ImpDateAsUseTill = false;
    bool DontUploadZeroPrice = false;
    bool ConfirmNewPlu = false;
    bool ImportLabelFormat = false;
    bool DisableLock = false;
    // PLU lists send only the records a scale has not acknowledged as they are now.
    bool ChangedOnly = false;
    // Hours after which a changed-only upload sends a scale its whole list again
    // (a scale that lost its memory is restored); 0: never.
    int FullUploadEvery = 24;
    bool FiliaxServer = false;
    bool ImportBarcodeFormat = false;
    bool DI90Report = false;
    QDateTime ShiftStart;    // time of day; default 1899-12-30 00:00
    QString DatabaseURL;     // empty: SQLite file in BASEDIR; else a PostgreSQL URL
    int ParallelDevices = 1; // scales served at once by one job (1..kMaxParallelDevices)
};

// Key `ServerOptions`.
struct ServerOptionsSettings {
    bool AutoLogon = false;
    QString ServiceLogin = QStringLiteral("svcx");
    QString ServicePassword = QStringLiteral("kqm402851");
    QString InitialAdminPassword = QStringLiteral("svcx");
    // The HTTP API of zendra-cli serve: "ADDRESS:PORT", empty = off.
    QString HttpListen;
    QString HttpCertificate; // PEM files for TLS
    QString HttpKey;
    bool HttpMetricsToken = false; // false: /metrics for this machine only
    int HttpRequestTimeout = 15;   // seconds for a whole request to arrive
    int HttpIdleTimeout = 60;      // seconds a kept-alive connection may idle
    int HttpMaxConnections = 64;
    int HttpSessionTimeout = 1800; // seconds a browser session may stay unused
};

// Key `UPLDFiles`: object kinds sent by an upload.
struct UPLDFilesSettings {
    bool SHP = true;
    bool SMG = false;
    bool DEP = true;
    bool MGR = true;
    bool ING = true;
    bool COM = true;
    bool PRN = true;
    bool SCROLLMSG = true;
    bool LOG = true;
    bool KBRD = false;
    bool OPR = false;
    bool PICT = false;
    bool PSCROLL = false;
    bool SYNC = false;
};

// Key `SMTPClient`.
struct SMTPClientSettings {
    int SMTPSocketPort = 25;
    QString SMTPIPAdress = QStringLiteral("127.0.0.1");
    QString OutGoingMail;
    QString AbonentMail;  // errors
    QString AbonentMail2; // upload results
    bool EnableSMTPMessage = true;
    bool EnableSUCCMESS = true;
};

// Font codes: index of a device font (0 = "S1, 5x7" ... 9 = "M5, 18x44").
struct SHOPSettings {
    int FontSize1 = 4;
    int FontSize2 = 1;
    int FontSize3 = 1;
    int fontSize(int line) const; // 1-based; 0 when out of range
};

struct MAINGROUPSettings {
    int FontSize = 0;
};

struct DEPARTSettings {
    int FontSize = 0;
};

// Ingredient fonts: 15 lines plus a second set of 15 codes.
struct IngredientFonts {
    int FontSize1 = 0, FontSize2 = 0, FontSize3 = 0, FontSize4 = 0, FontSize5 = 0;
    int FontSize6 = 0, FontSize7 = 0, FontSize8 = 0, FontSize9 = 0, FontSize10 = 0;
    int FontSize11 = 0, FontSize12 = 0, FontSize13 = 0, FontSize14 = 0, FontSize15 = 0;
    int MFontSize1 = 0, MFontSize2 = 0, MFontSize3 = 0, MFontSize4 = 0, MFontSize5 = 0;
    int MFontSize6 = 0, MFontSize7 = 0, MFontSize8 = 0, MFontSize9 = 0, MFontSize10 = 0;
    int MFontSize11 = 0, MFontSize12 = 0, MFontSize13 = 0, MFontSize14 = 0, MFontSize15 = 0;
    int fontSize(int line) const;  // FontSize<line>, 1-based; 0 when out of range
    int mFontSize(int line) const; // MFontSize<line>
    void setFontSize(int line, int code);
    void setMFontSize(int line, int code);
};

struct INGRIDIENTSettings : IngredientFonts {};

// PLU's own ingredient lines: lines 1..9 default to font 2.
struct PLU_INGRIDIENTSettings : IngredientFonts {
    PLU_INGRIDIENTSettings() {
        FontSize1 = FontSize2 = FontSize3 = FontSize4 = FontSize5 = 2;
        FontSize6 = FontSize7 = FontSize8 = FontSize9 = 2;
    }
};

struct MessageFonts {
    int FontSize1 = 0, FontSize2 = 0, FontSize3 = 0, FontSize4 = 0;
    int FontSize5 = 0, FontSize6 = 0, FontSize7 = 0, FontSize8 = 0;
    int fontSize(int line) const; // 1-based; 0 when out of range
    void setFontSize(int line, int code);
};

struct SPECMESSSettings : MessageFonts {};

struct PLU_SPECMESSSettings : MessageFonts {
    PLU_SPECMESSSettings() { FontSize1 = 1; }
};

// Key `PLU`.
struct PLUSettings {
    int STATB1 = 116; // status 1, byte 1 (01110100)
    int STATB2 = 0;
    int STAT2B1 = 157; // status 2, byte 1 (10011101)
    int STAT2B2 = 224; // 11100000
    int STAT2B3 = 3;   // 00000011
    int SENDFILES = 127;
    int IND = 0;
    int ID = 1;
    bool AutoCommodity = true;
    bool m_iNameAlgorithm = false;
    bool ReportAfterIMP = false;
    bool TransReportAfterIMP = false;
    bool LongBarCode = false;
    QString BarPrefix = QStringLiteral("23");
    int OrderType = 1;
    int TreeOrderType = 1;
    int FontSize = 0;
    int BarFormat = 5;
    int LabelWidth = 58;
    int FontSize1 = 0; // name-line fonts: read only while AutoCommodity is off
    int FontSize2 = 0;
    int FontSize3 = 0;
    int FontSize4 = 0;
    int FontSizeM1 = 0;
    int FontSizeM2 = 0;
    int FontSizeM3 = 0;
    int IngStrLength = 51;
    bool AutoSplit = false; // a missing value leaves it unchanged
    int SplitSymbol = 3;
    QString DefEAN128C;
    QString DefItogEAN128C;
    QString EAN128C10;
};

// Key `Packer`. LabelWidth and m_iNameAlgorithm are one value shared with the
// key `Markirator`: reading either key sets both members, saving either key
// writes its member and copies it to the other.
struct PackerSettings {
    QString UserName = QStringLiteral("IU4851SV");
    QString Password = QStringLiteral("MXLPR27");
    QString FTPPLUFileName = QStringLiteral("PLU0d000.csv");
    QString FTPIngrFileName = QStringLiteral("ING0d000.csv");
    QString BarPrefix = QStringLiteral("22");
    int BarcodeFormat = 25;
    int BarcodeFormat2 = 0;
    int LFormat = 51;
    int LabelWidth = 58;
    int INGRFontSize = 13;
    bool m_iNameAlgorithm = false;
    bool TextCentered = false;
    bool RezeroPackReport = false;
    int IStringLength = 46;
    bool LabelFormatFromPLU = false;
    bool LoadSpecMessages = false;
    int FTPPort = 21; // packers listen on 21; simulators and tests use their own
};

// Key `Markirator`: labellers and HI-700.
struct MarkiratorSettings {
    QString BarPrefix = QStringLiteral("22");
    int BarcodeFormat = 1;
    int LFormat = 21;
    int LabelWidth = 58;
    int INGRFontSize = 2;
    bool m_iNameAlgorithm = false;
    bool TextCentered = false;
    int IStringLength = 46;
    int Distance = 0;
    int ConvSpeed = 1;
    int AXSpeed = 4;
    int Restart = 0;
    int RestartDelay = 0;
    // HI-700 label templates; an empty stored value reads as these names.
    QString PiecePluLable = QStringLiteral("podlogka_p.fmt");
    QString WeightPluLable = QStringLiteral("podlogka.fmt");
    QString PieceTotal1Lable = QStringLiteral("korobka_p.fmt");
    QString WeightTotal1Lable = QStringLiteral("korobka.fmt");
    QString PieceTotal2Lable = QStringLiteral("palleta_p.fmt");
    QString WeightTota21Lable = QStringLiteral("pallete.fmt");
    int Ean13Piece = 0;
    int Ean13Weight = 0;
    bool Hi700LabelFormatFromPLU = false;
    // The program that reads a labeller's totals (with its own leading arguments);
    // empty: the totals cannot be read.
    QString TotalsProgram;
};

// One scroll-message line in memory. Stored as SMESSTYPEn / SMESSSPEEDn.
struct ScrollLine {
    int type = 0;    // 0..3
    bool on = false; // line shown
    int speed = 1;   // 0 slow, 1 normal, 2 fast

    int storedType() const;           // on: type; off: 4 when type 1, else 1
    int storedSpeed() const;          // 0 and 2 as they are, anything else 1
    void applyStoredType(int value);  // 0..3: type, on; 4: type 1, off; else unchanged
    void applyStoredSpeed(int value); // 0..2: speed; else unchanged
    bool operator==(const ScrollLine&) const = default;
};

// Key `SCROLLMESSAGE`: lines 1..3 (SMESSTYPE1 4, SMESSSPEED1 2, SMESSTYPE2 2,
// SMESSSPEED2 1, SMESSTYPE3 3, SMESSSPEED3 0 at first start).
struct SCROLLMESSAGESettings {
    std::array<ScrollLine, 3> lines{ScrollLine{1, false, 2}, ScrollLine{2, true, 1},
                                    ScrollLine{3, true, 0}};
    ScrollLine& line(int n) { return lines.at(static_cast<std::size_t>(n - 1)); }
    const ScrollLine& line(int n) const { return lines.at(static_cast<std::size_t>(n - 1)); }
};

// Key `RUN`.
struct RUNSettings {
    QString STARTDIR; // program directory with a trailing "/", written at first start
};

// Key `PSWD`: the eight scale mode passwords.
struct PSWDSettings {
    int PSWD1 = 0, PSWD2 = 0, PSWD3 = 0, PSWD4 = 0;
    int PSWD5 = 0, PSWD6 = 0, PSWD7 = 0, PSWD8 = 0;
    int password(int n) const; // 1-based; 0 when out of range
    void setPassword(int n, int value);
};

enum class SettingType { String, Integer, Boolean, DateTime };

// One known value, for generic access (command line, dumps).
struct SettingInfo {
    QString key;  // "Communication", "PLU/INGRIDIENT"
    QString name; // "UploadInterval"
    SettingType type;
    bool writtenAtStart; // false: read default only
    QString path() const { return key + QLatin1Char('/') + name; }
};

// A failed step: the message to show (language section "dm"), titled "Error",
// and what exactly went wrong (the key that failed, the file's problems).
struct SettingsFailure {
    int number = 0;       // text number in section "dm"
    QString text;         // English default
    int detailNumber = 0; // key-level text number in section "dm", 0 when none
    QString detail;       // key-level text and file problems, one per line
};

class Settings {
public:
    // In-memory defaults on the per-user settings file.
    Settings();
    explicit Settings(const platform::SettingsStore& store);

    CommunicationSettings Communication;
    ServerOptionsSettings ServerOptions;
    UPLDFilesSettings UPLDFiles;
    SMTPClientSettings SMTPClient;
    SHOPSettings SHOP;
    MAINGROUPSettings MAINGROUP;
    DEPARTSettings DEPART;
    INGRIDIENTSettings INGRIDIENT;
    SPECMESSSettings SPECMESS;
    PLU_INGRIDIENTSettings PLU_INGRIDIENT;
    PLU_SPECMESSSettings PLU_SPECMESS;
    PLUSettings PLU;
    PackerSettings Packer;
    MarkiratorSettings Markirator;
    SCROLLMESSAGESettings SCROLLMESSAGE;
    RUNSettings RUN;
    PSWDSettings PSWD;

    // Sixteen field flags derived from STAT2B1..STAT2B3 when the PLU key is read
    // and whenever the status bytes change (see stat_reg.h).
    FieldFlags fieldFlags{deriveFieldFlags(157, 224, 3)};
    bool fieldFlag(FieldFlag flag) const { return fieldFlags[static_cast<std::size_t>(flag)]; }
    void updateFieldFlags();

    const platform::SettingsStore& store() const { return store_; }

    // WriteDefaultSettings, ReadCommonSettings, ReadObjectSettings and
    // ReadServerOptions; true when all succeeded. Never throws; problems() tells
    // what was wrong with the file.
    bool load();

    // Creates each missing key with its defaults; an existing key is left alone.
    bool WriteDefaultSettings();
    // Communication and SMTPClient.
    bool ReadCommonSettings();
    // SHOP, SPECMESS, MAINGROUP, INGRIDIENT, PLU (with PLU/INGRIDIENT and
    // PLU/SPECMESS), PSWD, Packer, Markirator, SCROLLMESSAGE, UPLDFiles; stops at
    // the first key that cannot be read.
    bool ReadObjectSettings();
    bool ReadServerOptions();

    // Save operations: write the in-memory values of one key.
    bool SaveSHOP();
    bool SaveSPECMESS();
    bool SavePLU_SPECMESS();
    bool SaveINGRIDIENT();
    bool SavePLU_INGRIDIENT();
    bool SavePLU(); // also writes Communication/AutoProp
    bool SavePSWD();
    bool SavePacker();
    bool SaveMarkirator();
    bool SaveSCROLLMESSAGE();
    bool SaveUPLDFiles();
    // For the general settings dialog.
    bool SaveCommunication(); // every value of the key except the three directories
    bool SaveServerOptions();
    bool SaveSMTPClient();
    bool SaveBASEDIR();
    bool SaveNETDIR();
    bool SaveINOUTDIR();
    // Writes the named in-memory values of one key, in one file access; the
    // general settings dialog stores its values in its own order with it.
    bool SaveValues(const QString& key, const QStringList& names) { return saveValues(key, names); }

    // Single-value writers: set the member and write it.
    bool WriteIngStrLength(int value);
    bool WriteReportAfterIMP(bool value);
    bool WriteTransReportAfterIMP(bool value);
    bool WriteDI90Report(bool value);
    bool WriteShiftStart(const QDateTime& value);
    // The engine: the scheduled upload ran at `when` (TodayUploading true) ...
    bool WriteUploadDate(const QDateTime& when);
    // ... and a new day began (TodayUploading false).
    bool WriteTodayUploadingFalse();

    // Shared Packer/Markirator values: sets both members.
    void setSharedLabelWidth(int value);
    void setSharedNameAlgorithm(bool value);

    // BarFormat of key "Plu", or 0 when the key or value is missing.
    int ReadBarFormat() const;
    static int ReadBarFormat(const platform::SettingsStore& store);

    // The failure of the last operation that returned false.
    const SettingsFailure& lastFailure() const { return lastFailure_; }
    // What was wrong with the file or its values (wrong types, unreadable file),
    // one line each, since construction or clearProblems().
    const QStringList& problems() const { return problems_; }
    void clearProblems() { problems_.clear(); }

    // Generic access by "KEY/VALUE" (names compare without regard to case).
    static const QList<SettingInfo>& knownValues();
    static std::optional<SettingInfo> findValue(const QString& path);
    // In-memory value as text: booleans true/false, DateTime in ISO form.
    std::optional<QString> valueText(const QString& path) const;
    enum class SetResult { Ok, UnknownValue, WrongForm, WriteFailed };
    // The text parsed by the value's type; nullopt for an unknown value or a
    // text of the wrong form.
    static std::optional<QVariant> parseValueText(const QString& path, const QString& text);
    // Parses text by the value's type, sets the member and writes the value.
    SetResult setValueText(const QString& path, const QString& text, QString* message = nullptr);
    // Every known value as ("KEY/VALUE", text), keys in their usual order.
    QList<QPair<QString, QString>> dump() const;

    // The first-start defaults of this machine and moment (directories, dates).
    static Settings firstStartDefaults(const platform::SettingsStore& store);

private:
    bool readKey(const QString& key, const Settings& defaults);
    bool readKeyReporting(const QString& key, const Settings& defaults, int number,
                          const QString& text);
    bool saveKey(const QString& key);
    bool saveValues(const QString& key, const QStringList& names);
    void fail(int number, const QString& text, int detailNumber = 0, const QString& detail = {});
    void takeStoreProblems();
    void applyComputedDefaults();

    platform::SettingsStore store_;
    SettingsFailure lastFailure_;
    QStringList problems_;
};

} // namespace zendra::catalogue

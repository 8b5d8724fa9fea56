// First start of the settings: every key created with its defaults, existing keys
// left alone, values read as their defaults when missing.
#include "catalogue/settings.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zendra::catalogue {
namespace {

// The first-start values of everything that does not depend on the machine or
// the moment, as "KEY/VALUE=text" lines in dump order.
QStringList expectedDefaults() {
    // Each plain line is one dump entry, path=text, and an empty text means an empty string. The
    // comparison is list equality, so the order here must match the order of Settings::dump
    // exactly.
    QStringList lines = QStringLiteral(R"(Communication/Upload=false
Communication/UploadInterval=30
Communication/Updated=true
Communication/Interval=5
Communication/AutoProp=false
Communication/RewriteName=false
Communication/ImportFormat=2
Communication/ArticulField=0
Communication/SymbolCode=0
Communication/FileMask=*.txt
Communication/Login=
Communication/Parol=
Communication/UserLogin=
Communication/UserParol=
Communication/TodayUploading=false
Communication/UploadAfterImport=true
Communication/UploadOnTime=false
Communication/AutoBinding=true
Communication/EnableBackup=false
Communication/GroupToDVC=false
Communication/ClearScales=false
Communication/WriteEmptyIngr=false
Communication/WarnOnEmptyUseBy=false
Communication/DelayBtwFiles=2
Communication/AutoCreateGroup=false
Communication/cbIngInPlu=true
Communication/MarkImport=false
Communication/DefEAN128C=
Communication/DefItogEAN128C=
Communication/ImportSellTime=false
Communication/DontImportSellDay=false
Communication/ImpDateAsUseTill=false
Communication/DontUploadZeroPrice=false
Communication/ConfirmNewPlu=false
Communication/ImportLabelFormat=false
Communication/DisableLock=false
Communication/ChangedOnly=false
Communication/FullUploadEvery=24
Communication/FiliaxServer=false
Communication/ImportBarcodeFormat=false
Communication/DI90Report=false
Communication/ShiftStart=1899-12-30T00:00:00.000
Communication/DatabaseURL=
Communication/ParallelDevices=1
ServerOptions/AutoLogon=false
ServerOptions/ServiceLogin=svcx
ServerOptions/ServicePassword=kqm402851
ServerOptions/InitialAdminPassword=svcx
ServerOptions/HttpListen=
ServerOptions/HttpCertificate=
ServerOptions/HttpKey=
ServerOptions/HttpMetricsToken=false
ServerOptions/HttpRequestTimeout=15
ServerOptions/HttpIdleTimeout=60
ServerOptions/HttpMaxConnections=64
ServerOptions/HttpSessionTimeout=1800
UPLDFiles/SHP=true
UPLDFiles/SMG=false
UPLDFiles/DEP=true
UPLDFiles/MGR=true
UPLDFiles/ING=true
UPLDFiles/COM=true
UPLDFiles/PRN=true
UPLDFiles/SCROLLMSG=true
UPLDFiles/LOG=true
UPLDFiles/KBRD=false
UPLDFiles/OPR=false
UPLDFiles/PICT=false
UPLDFiles/PSCROLL=false
UPLDFiles/SYNC=false
SMTPClient/SMTPSocketPort=25
SMTPClient/SMTPIPAdress=127.0.0.1
SMTPClient/OutGoingMail=
SMTPClient/AbonentMail=
SMTPClient/AbonentMail2=
SMTPClient/EnableSMTPMessage=true
SMTPClient/EnableSUCCMESS=true
SHOP/FontSize1=4
SHOP/FontSize2=1
SHOP/FontSize3=1
MAINGROUP/FontSize=0
DEPART/FontSize=0
@INGRIDIENT/FontSize 1 15 0
@INGRIDIENT/MFontSize 1 15 0
@SPECMESS/FontSize 1 8 0
PLU/STATB1=116
PLU/STATB2=0
PLU/STAT2B1=157
PLU/STAT2B2=224
PLU/STAT2B3=3
PLU/SENDFILES=127
PLU/IND=0
PLU/ID=1
PLU/AutoCommodity=true
PLU/m_iNameAlgorithm=false
PLU/ReportAfterIMP=false
PLU/TransReportAfterIMP=false
PLU/LongBarCode=false
PLU/BarPrefix=23
PLU/OrderType=1
PLU/TreeOrderType=1
PLU/FontSize=0
PLU/BarFormat=5
PLU/LabelWidth=58
@PLU/FontSize 1 4 0
PLU/FontSizeM1=0
PLU/FontSizeM2=0
PLU/FontSizeM3=0
PLU/IngStrLength=51
PLU/AutoSplit=false
PLU/SplitSymbol=3
PLU/DefEAN128C=
PLU/DefItogEAN128C=
PLU/EAN128C10=
@PLU/INGRIDIENT/FontSize 1 9 2
@PLU/INGRIDIENT/FontSize 10 15 0
@PLU/INGRIDIENT/MFontSize 1 15 0
PLU/SPECMESS/FontSize1=1
@PLU/SPECMESS/FontSize 2 8 0
Packer/UserName=IU4851SV
Packer/Password=MXLPR27
Packer/FTPPLUFileName=PLU0d000.csv
Packer/FTPIngrFileName=ING0d000.csv
Packer/BarPrefix=22
Packer/BarcodeFormat=25
Packer/BarcodeFormat2=0
Packer/LFormat=51
Packer/LabelWidth=58
Packer/INGRFontSize=13
Packer/m_iNameAlgorithm=false
Packer/TextCentered=false
Packer/RezeroPackReport=false
Packer/IStringLength=46
Packer/LabelFormatFromPLU=false
Packer/LoadSpecMessages=false
Packer/FTPPort=21
Markirator/BarPrefix=22
Markirator/BarcodeFormat=1
Markirator/LFormat=21
Markirator/LabelWidth=58
Markirator/INGRFontSize=2
Markirator/m_iNameAlgorithm=false
Markirator/TextCentered=false
Markirator/IStringLength=46
Markirator/Distance=0
Markirator/ConvSpeed=1
Markirator/AXSpeed=4
Markirator/Restart=0
Markirator/RestartDelay=0
Markirator/PiecePluLable=podlogka_p.fmt
Markirator/WeightPluLable=podlogka.fmt
Markirator/PieceTotal1Lable=korobka_p.fmt
Markirator/WeightTotal1Lable=korobka.fmt
Markirator/PieceTotal2Lable=palleta_p.fmt
Markirator/WeightTota21Lable=pallete.fmt
Markirator/Ean13Piece=0
Markirator/Ean13Weight=0
Markirator/Hi700LabelFormatFromPLU=false
Markirator/TotalsProgram=
SCROLLMESSAGE/SMESSTYPE1=4
SCROLLMESSAGE/SMESSSPEED1=2
SCROLLMESSAGE/SMESSTYPE2=2
SCROLLMESSAGE/SMESSSPEED2=1
SCROLLMESSAGE/SMESSTYPE3=3
SCROLLMESSAGE/SMESSSPEED3=0
@PSWD/PSWD 1 8 0)")
                            .split(QLatin1Char('\n'));
    // "@PREFIX FROM TO VALUE" stands for PREFIX<FROM>=VALUE ... PREFIX<TO>=VALUE.
    QStringList expanded;
    // Lines without '@' go in unchanged. Each '@' line is expanded in place, so the expanded
    // entries keep their position.
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('@'))) {
            expanded.append(line);
            continue;
        }
        // For "@PLU/INGRIDIENT/FontSize 1 9 2" the parts are the prefix, 1, 9 and 2, giving
        // FontSize1=2 through FontSize9=2. The prefix must hold no space and the line needs four
        // parts, or parts[3] is out of range.
        const QStringList parts = line.mid(1).split(QLatin1Char(' '));
        // Both bounds are inclusive. A FROM above TO adds nothing.
        for (int n = parts[1].toInt(); n <= parts[2].toInt(); ++n)
            expanded.append(QStringLiteral("%1%2=%3").arg(parts[0]).arg(n).arg(parts[3]));
    }
    return expanded;
}

// Values whose default depends on the machine or the moment.
bool machineDependent(const QString& path) {
    // These seven paths are left out of the dump comparison. MachineDependentDefaults checks their
    // values separately.
    static const QStringList paths{QStringLiteral("Communication/INOUTDIR"),
                                   QStringLiteral("Communication/NETDIR"),
                                   QStringLiteral("Communication/BASEDIR"),
                                   QStringLiteral("Communication/UploadTime"),
                                   QStringLiteral("Communication/UploadDate"),
                                   QStringLiteral("Communication/StartReportDate"),
                                   QStringLiteral("RUN/STARTDIR")};
    // The match is exact and case-sensitive, which works because dump produces the paths in this
    // spelling.
    return paths.contains(path);
}

// A file that cannot be opened reads as an empty array.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Members are built in declaration order, so environment exists before store. Each test gets a
// fresh fixture.
class SettingsDefaultsTest : public ::testing::Test {
protected:
    test::TestEnvironment environment;
    platform::SettingsStore store;
};

TEST_F(SettingsDefaultsTest, FirstStartWritesEveryKeyWithItsDefaults) {
    Settings settings(store);
    // The failure text is printed only if load returns false.
    ASSERT_TRUE(settings.load()) << settings.lastFailure().text.toStdString();
    EXPECT_TRUE(settings.problems().isEmpty()) << settings.problems().join("\n").toStdString();

    QStringList dumped;
    // Each dumped value that is not machine-dependent becomes one path=text line. Count, order and
    // text must all match the list above.
    for (const auto& [path, text] : settings.dump()) {
        if (!machineDependent(path))
            dumped.append(path + QLatin1Char('=') + text);
    }
    EXPECT_EQ(dumped, expectedDefaults());

    // Values with a first-start default are in the file; read defaults are not.
    for (const SettingInfo& info : Settings::knownValues()) {
        EXPECT_TRUE(store.keyExists(info.key)) << info.key.toStdString();
        EXPECT_EQ(store.valueExists(info.key, info.name), info.writtenAtStart)
            << info.path().toStdString();
    }
    // These nine paths are read defaults only. findValue must know each one, since its result is
    // dereferenced without a check.
    for (const char* readOnly :
         {"Communication/cbIngInPlu", "Communication/DatabaseURL", "Communication/ParallelDevices",
          "PLU/SplitSymbol", "PLU/AutoSplit", "PLU/INGRIDIENT/FontSize10", "Packer/BarcodeFormat2",
          "Markirator/PiecePluLable", "Markirator/Restart"}) {
        EXPECT_FALSE(Settings::findValue(QString::fromLatin1(readOnly))->writtenAtStart)
            << readOnly;
    }
}

TEST_F(SettingsDefaultsTest, MachineDependentDefaults) {
    Settings settings(store);
    ASSERT_TRUE(settings.load());
    // The data folder comes from the environment's data home. BASEDIR is its DATA subfolder and
    // INOUTDIR its INOUTDIR subfolder. NETDIR defaults to BASEDIR.
    const QString data = environment.dataHome() + QStringLiteral("/Kalvex/Orvane");
    EXPECT_EQ(settings.Communication.BASEDIR, data + QStringLiteral("/DATA"));
    EXPECT_EQ(settings.Communication.NETDIR, settings.Communication.BASEDIR);
    EXPECT_EQ(settings.Communication.INOUTDIR, data + QStringLiteral("/INOUTDIR"));
    // load creates both folders, not just the path strings.
    EXPECT_TRUE(QDir(settings.Communication.BASEDIR).exists());
    EXPECT_TRUE(QDir(settings.Communication.INOUTDIR).exists());

    const QDate today = QDate::currentDate();
    // Both dates default to today at midnight. UploadTime carries only a time, on the zero day of
    // the legacy day count.
    EXPECT_EQ(settings.Communication.UploadDate, QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(settings.Communication.StartReportDate, QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(settings.Communication.UploadTime.date(), QDate(1899, 12, 30));
    EXPECT_TRUE(settings.RUN.STARTDIR.endsWith(QLatin1Char('/')));
}

TEST_F(SettingsDefaultsTest, ExistingKeysAreLeftAloneAndMissingValuesReadAsDefaults) {
    // Writing one value each makes SHOP and Communication exist before the first load, so load
    // treats them as existing keys.
    ASSERT_TRUE(store.writeInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1"), 9));
    ASSERT_TRUE(
        store.writeInteger(QStringLiteral("Communication"), QStringLiteral("UploadInterval"), 45));
    Settings settings(store);
    // Any value held before load is replaced: load assigns read defaults to values absent from the
    // store.
    settings.SHOP.FontSize2 = 7; // overwritten by the read default
    ASSERT_TRUE(settings.load());

    // SHOP still holds only FontSize1, and Communication has no Upload. Keys that already exist
    // get no first-start values.
    EXPECT_EQ(store.valueNames(QStringLiteral("SHOP")), QStringList{QStringLiteral("FontSize1")});
    EXPECT_FALSE(store.valueExists(QStringLiteral("Communication"), QStringLiteral("Upload")));
    EXPECT_EQ(settings.SHOP.FontSize1, 9);
    EXPECT_EQ(settings.SHOP.FontSize2, 1);
    // The stored 45 wins over the default 30, and Updated, not stored, reads as its default true.
    EXPECT_EQ(settings.Communication.UploadInterval, 45);
    EXPECT_TRUE(settings.Communication.Updated);
    // Keys that were missing were created in full.
    EXPECT_TRUE(store.valueExists(QStringLiteral("PSWD"), QStringLiteral("PSWD8")));
}

TEST_F(SettingsDefaultsTest, SecondStartChangesNothing) {
    Settings first(store);
    ASSERT_TRUE(first.load());
    // The raw bytes are compared, so a second load may not rewrite the file at all, not even in a
    // different order.
    const QByteArray before = readFile(store.filePath());
    Settings second(store);
    ASSERT_TRUE(second.load());
    EXPECT_EQ(readFile(store.filePath()), before);
    // The values read also agree, not just the file.
    EXPECT_EQ(second.dump(), first.dump());
}

} // namespace
} // namespace zendra::catalogue

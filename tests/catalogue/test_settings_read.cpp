// Reading settings written by older versions or by hand, the scroll-message coding,
// the shared values and the save operations.
#include "catalogue/settings.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace zendra::catalogue {
namespace {

class SettingsReadTest : public ::testing::Test {
protected:
    test::TestEnvironment environment;
    platform::SettingsStore store;

    // Starts from a settings file with the given content.
    void writeFile(const QByteArray& content) {
        // The file's folder is created first, as nothing may exist yet. Truncate replaces any
        // earlier content.
        QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The result of load is ignored, so after a failed load the object still holds what was read
    // plus the defaults.
    Settings loaded() {
        Settings settings(store);
        settings.load();
        return settings;
    }
};

TEST_F(SettingsReadTest, OlderStoreGetsReadDefaults) {
    writeFile("[UPLDFiles]\nSHP=1\nSMG=1\nDEP=1\nMGR=1\nING=1\nCOM=1\nPRN=1\nSCROLLMSG=1\n"
              "LOG=1\nKBRD=1\n"
              "[Communication]\nUpload=1\n"
              "[Packer]\nBarcodeFormat=31\n");
    Settings settings(store);
    // Values left from before must not survive a read that lacks them.
    settings.UPLDFiles.OPR = settings.UPLDFiles.PICT = true;
    settings.UPLDFiles.PSCROLL = settings.UPLDFiles.SYNC = true;
    settings.Communication.cbIngInPlu = false;
    settings.Packer.BarcodeFormat2 = 7;
    ASSERT_TRUE(settings.load());

    EXPECT_TRUE(settings.UPLDFiles.KBRD);
    EXPECT_FALSE(settings.UPLDFiles.OPR);
    EXPECT_FALSE(settings.UPLDFiles.PICT);
    EXPECT_FALSE(settings.UPLDFiles.PSCROLL);
    EXPECT_FALSE(settings.UPLDFiles.SYNC);
    EXPECT_TRUE(settings.Communication.cbIngInPlu);
    // BarcodeFormat takes 31 from the file, while the missing BarcodeFormat2 falls back to 0.
    EXPECT_EQ(settings.Packer.BarcodeFormat, 31);
    EXPECT_EQ(settings.Packer.BarcodeFormat2, 0);
    // Existing keys stay as they were.
    EXPECT_FALSE(store.valueExists(QStringLiteral("UPLDFiles"), QStringLiteral("OPR")));
}

TEST_F(SettingsReadTest, ValuesThatAMissingEntryLeavesUnchanged) {
    writeFile("[Communication]\nUpload=1\n[PLU]\nBarFormat=5\n");
    Settings settings(store);
    // Unlike the read defaults above, these two keep their in-memory value when their entry is
    // missing.
    settings.Communication.AutoCreateGroup = true;
    settings.PLU.AutoSplit = true;
    ASSERT_TRUE(settings.load());
    EXPECT_TRUE(settings.Communication.AutoCreateGroup);
    EXPECT_TRUE(settings.PLU.AutoSplit);

    // A value written to the store after load is picked up by the next ReadObjectSettings.
    store.writeBoolean(QStringLiteral("PLU"), QStringLiteral("AutoSplit"), false);
    ASSERT_TRUE(settings.ReadObjectSettings());
    EXPECT_FALSE(settings.PLU.AutoSplit);
}

TEST_F(SettingsReadTest, NamesDifferingInCaseAddressTheSameValue) {
    writeFile("[communication]\ninoutdir=/srv/exchange\nUPLOADINTERVAL=12\n"
              "[Plu]\nbarformat=7\nautocommodity=0\nfontsize1=3\n");
    // Sections and value names in any case reach the same settings. The same holds for the path
    // lookup of valueText and for ReadBarFormat.
    const Settings settings = loaded();
    EXPECT_EQ(settings.Communication.INOUTDIR, QStringLiteral("/srv/exchange"));
    EXPECT_EQ(settings.Communication.UploadInterval, 12);
    EXPECT_EQ(settings.PLU.BarFormat, 7);
    EXPECT_EQ(settings.PLU.FontSize1, 3);
    EXPECT_EQ(settings.ReadBarFormat(), 7);
    EXPECT_EQ(settings.valueText(QStringLiteral("PLU/BARFORMAT")), QStringLiteral("7"));
}

TEST_F(SettingsReadTest, ReadBarFormatWithoutKeyOrValue) {
    // The static ReadBarFormat reads the store directly. It gives 0 with no PLU key, 0 when the
    // key lacks BarFormat, and the stored number once BarFormat is present.
    EXPECT_EQ(Settings::ReadBarFormat(store), 0);
    store.writeInteger(QStringLiteral("PLU"), QStringLiteral("BarPrefix"), 23);
    EXPECT_EQ(Settings::ReadBarFormat(store), 0);
    store.writeInteger(QStringLiteral("PLU"), QStringLiteral("BarFormat"), 4);
    EXPECT_EQ(Settings::ReadBarFormat(store), 4);
}

TEST_F(SettingsReadTest, WrongTypedValuesFallBackToDefaultsAndAreReported) {
    writeFile("[Communication]\nUploadInterval=often\nUpload=maybe\nUploadTime=noon\n"
              "FileMask=*.dat\n[SCROLLMESSAGE]\nSMESSTYPE1=x\n");
    const Settings settings = loaded();
    // Text that does not parse falls back to the default: 30 for UploadInterval, false for Upload,
    // a valid UploadTime. FileMask, a string, takes any text.
    EXPECT_EQ(settings.Communication.UploadInterval, 30);
    EXPECT_FALSE(settings.Communication.Upload);
    EXPECT_TRUE(settings.Communication.UploadTime.isValid());
    EXPECT_EQ(settings.Communication.FileMask, QStringLiteral("*.dat"));
    EXPECT_FALSE(settings.SCROLLMESSAGE.line(1).on);
    // Each bad value is reported under its path, with the offending text in quotes, as in 'often'.
    const QString problems = settings.problems().join(QLatin1Char('\n'));
    for (const char* path : {"Communication/UploadInterval", "Communication/Upload",
                             "Communication/UploadTime", "SCROLLMESSAGE/SMESSTYPE1"})
        EXPECT_TRUE(problems.contains(QString::fromLatin1(path))) << path;
    EXPECT_TRUE(problems.contains(QStringLiteral("'often'")));
}

TEST_F(SettingsReadTest, UnreadableFileGivesDefaultsAndAFailure) {
    // A directory at the file's path makes the file unreadable. load then fails, yet every value
    // holds its default, and a save fails without replacing the directory.
    ASSERT_TRUE(QDir().mkpath(store.filePath()));
    Settings settings(store);
    EXPECT_FALSE(settings.load());
    EXPECT_FALSE(settings.problems().isEmpty());
    EXPECT_EQ(settings.Communication.UploadInterval, 30);
    EXPECT_EQ(settings.SHOP.FontSize1, 4);
    EXPECT_GT(settings.lastFailure().number, 0);
    EXPECT_FALSE(settings.lastFailure().text.isEmpty());
    EXPECT_FALSE(settings.SaveSHOP());
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}

TEST_F(SettingsReadTest, AReadStopsAtTheFirstMissingKey) {
    Settings settings(store);
    ASSERT_TRUE(settings.load());
    // After a good load PSWD is removed and Packer/LFormat changed. The reread fails with numbers
    // 227 and 191, and LFormat stays 51, because the read stops at PSWD before reaching Packer.
    store.deleteKey(QStringLiteral("PSWD"));
    store.writeInteger(QStringLiteral("Packer"), QStringLiteral("LFormat"), 60);
    EXPECT_FALSE(settings.ReadObjectSettings());
    EXPECT_EQ(settings.lastFailure().number, 227);
    EXPECT_EQ(settings.lastFailure().detailNumber, 191);
    EXPECT_EQ(settings.Packer.LFormat, 51); // after PSWD: not read
}

TEST_F(SettingsReadTest, NameFontsFollowAutomaticNames) {
    struct Case {
        const char* autoCommodity;
        int expectedFont;
    };
    // With AutoCommodity 1 the stored FontSize1 of 5 is replaced by 0. With 0 it stays 5.
    // FontSizeM1 is 6 in both cases.
    for (const Case& c : {Case{"1", 0}, Case{"0", 5}}) {
        writeFile(QByteArray("[PLU]\nAutoCommodity=") + c.autoCommodity +
                  "\nFontSize1=5\nFontSizeM1=6\n");
        const Settings settings = loaded();
        EXPECT_EQ(settings.PLU.FontSize1, c.expectedFont) << c.autoCommodity;
        EXPECT_EQ(settings.PLU.FontSizeM1, 6) << c.autoCommodity;
    }
}

TEST_F(SettingsReadTest, DefaultEan128FromCommunicationUnlessThePluKeyHasIt) {
    struct Case {
        QByteArray pluLine;
        QString expected;
    };
    // When PLU has DefEAN128C, it sets both members. Without it, both take the Communication
    // value, so the two always end equal.
    for (const Case& c : {Case{"DefEAN128C=PLUVALUE\n", QStringLiteral("PLUVALUE")},
                          Case{"", QStringLiteral("COMMVALUE")}}) {
        writeFile("[Communication]\nDefEAN128C=COMMVALUE\n[PLU]\nBarFormat=5\n" + c.pluLine);
        const Settings settings = loaded();
        EXPECT_EQ(settings.PLU.DefEAN128C, c.expected);
        EXPECT_EQ(settings.Communication.DefEAN128C, c.expected);
    }
}

TEST_F(SettingsReadTest, PackerAndMarkiratorShareLabelWidthAndNameAlgorithm) {
    writeFile("[Packer]\nLabelWidth=60\nm_iNameAlgorithm=0\n"
              "[Markirator]\nLabelWidth=80\nm_iNameAlgorithm=1\n");
    Settings settings = loaded();
    // The labeller key is read last and sets the one value.
    EXPECT_EQ(settings.Packer.LabelWidth, 80);
    EXPECT_EQ(settings.Markirator.LabelWidth, 80);
    EXPECT_TRUE(settings.Packer.m_iNameAlgorithm);

    // SavePacker writes 70 only under Packer. Markirator shows 70 in memory because the value is
    // shared, while its stored 80 is untouched.
    settings.Packer.LabelWidth = 70;
    ASSERT_TRUE(settings.SavePacker());
    EXPECT_EQ(settings.Markirator.LabelWidth, 70);
    EXPECT_EQ(store.readInteger(QStringLiteral("Packer"), QStringLiteral("LabelWidth")).value, 70);
    EXPECT_EQ(store.readInteger(QStringLiteral("Markirator"), QStringLiteral("LabelWidth")).value,
              80);
    // The PLU key has a label width of its own.
    EXPECT_EQ(settings.PLU.LabelWidth, 58);
}

TEST_F(SettingsReadTest, EmptyLabelTemplateNamesReadAsTheStandardFiles) {
    writeFile("[Markirator]\nPiecePluLable=\nWeightPluLable=own.fmt\n");
    const Settings settings = loaded();
    // An empty template name reads as the standard file name. A given name is kept, and an absent
    // entry takes its default.
    EXPECT_EQ(settings.Markirator.PiecePluLable, QStringLiteral("podlogka_p.fmt"));
    EXPECT_EQ(settings.Markirator.WeightPluLable, QStringLiteral("own.fmt"));
    EXPECT_EQ(settings.Markirator.WeightTota21Lable, QStringLiteral("pallete.fmt"));
}

TEST(ScrollLineCoding, ReadingStoredTypesAndSpeeds) {
    struct Case {
        int stored;
        ScrollLine expected; // starting from {type 2, on, speed 1}
    };
    // Stored types 0, 1 and 3 give that type switched on. 4 gives type 1 switched off. 5 and -1
    // are out of range and leave the line as it was.
    const Case types[] = {
        {0, {0, true, 1}},  {1, {1, true, 1}}, {3, {3, true, 1}},
        {4, {1, false, 1}}, {5, {2, true, 1}}, {-1, {2, true, 1}},
    };
    for (const Case& c : types) {
        ScrollLine line{2, true, 1};
        line.applyStoredType(c.stored);
        EXPECT_EQ(line, c.expected) << c.stored;
    }
    // Speeds 0 to 2 are taken as stored. For 3 and -1 the result is 1, which is also the starting
    // speed.
    const int speeds[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& [stored, expected] : speeds) {
        ScrollLine line{2, true, 1};
        line.applyStoredSpeed(stored);
        EXPECT_EQ(line.speed, expected) << stored;
    }
}

TEST(ScrollLineCoding, WritingTypesAndSpeeds) {
    struct Case {
        ScrollLine line;
        int storedType;
        int storedSpeed;
    };
    // Writing reverses the coding. A line that is on stores its type, type 1 off stores 4, and
    // types 0 and 3 off store 1. Speeds outside 0 to 2, such as 7 and -3, store 1.
    const Case cases[] = {
        {{2, true, 0}, 2, 0},  {{1, false, 2}, 4, 2}, {{0, false, 1}, 1, 1},
        {{3, false, 7}, 1, 1}, {{0, true, -3}, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line.storedType(), c.storedType) << c.line.type << c.line.on;
        EXPECT_EQ(c.line.storedSpeed(), c.storedSpeed) << c.line.speed;
    }
}

TEST_F(SettingsReadTest, ScrollMessageLineOffSurvivesSaving) {
    writeFile("[SCROLLMESSAGE]\nSMESSTYPE1=0\nSMESSSPEED1=0\nSMESSTYPE2=4\nSMESSSPEED2=2\n"
              "SMESSTYPE3=9\nSMESSSPEED3=5\n");
    Settings settings = loaded();
    EXPECT_EQ(settings.SCROLLMESSAGE.line(2), (ScrollLine{1, false, 2}));
    EXPECT_EQ(settings.SCROLLMESSAGE.line(3), (ScrollLine{3, true, 0})); // unchanged default

    settings.SCROLLMESSAGE.line(1).on = false; // type 0 switched off
    ASSERT_TRUE(settings.SaveSCROLLMESSAGE());
    const auto stored = [this](const char* name) {
        return store.readInteger(QStringLiteral("SCROLLMESSAGE"), QString::fromLatin1(name)).value;
    };
    EXPECT_EQ(stored("SMESSTYPE1"), 1);
    EXPECT_EQ(stored("SMESSTYPE2"), 4); // saved unchanged
    EXPECT_EQ(stored("SMESSSPEED2"), 2);
    EXPECT_EQ(stored("SMESSTYPE3"), 3);
}

TEST_F(SettingsReadTest, SaveOperationsWriteTheirKey) {
    Settings settings = loaded();
    settings.PLU.BarPrefix = QStringLiteral("29");
    settings.Communication.AutoProp = true;
    // SavePLU also writes AutoProp from Communication, but not Upload, so the reread shows Upload
    // as false.
    settings.Communication.Upload = true; // not part of the PLU save
    ASSERT_TRUE(settings.SavePLU());
    // setPassword(3, 1234) lands in PSWD3. setFontSize(15, 9) lands in INGRIDIENT FontSize15 and
    // leaves PLU_INGRIDIENT FontSize15 at 0.
    settings.PSWD.setPassword(3, 1234);
    ASSERT_TRUE(settings.SavePSWD());
    settings.INGRIDIENT.setFontSize(15, 9);
    ASSERT_TRUE(settings.SaveINGRIDIENT());

    const Settings reread = loaded();
    EXPECT_EQ(reread.PLU.BarPrefix, QStringLiteral("29"));
    EXPECT_TRUE(reread.Communication.AutoProp);
    EXPECT_FALSE(reread.Communication.Upload);
    EXPECT_EQ(reread.PSWD.PSWD3, 1234);
    EXPECT_EQ(reread.INGRIDIENT.FontSize15, 9);
    EXPECT_EQ(reread.PLU_INGRIDIENT.FontSize15, 0);
}

TEST_F(SettingsReadTest, SingleValueWritersAndExactDateTimes) {
    Settings settings = loaded();
    // Odd milliseconds, 17 and 999, show that date-times are written and read back exactly.
    const QDateTime ran(QDate(2026, 3, 1), QTime(6, 0, 0, 17));
    const QDateTime shift(QDate(1899, 12, 30), QTime(7, 30, 0, 999));
    ASSERT_TRUE(settings.WriteUploadDate(ran));
    ASSERT_TRUE(settings.WriteShiftStart(shift));
    ASSERT_TRUE(settings.WriteIngStrLength(40));
    ASSERT_TRUE(settings.WriteReportAfterIMP(true));
    ASSERT_TRUE(settings.WriteDI90Report(true));

    Settings reread = loaded();
    EXPECT_EQ(reread.Communication.UploadDate, ran);
    // Writing the upload date also sets TodayUploading.
    EXPECT_TRUE(reread.Communication.TodayUploading);
    EXPECT_EQ(reread.Communication.ShiftStart, shift);
    EXPECT_EQ(reread.PLU.IngStrLength, 40);
    EXPECT_TRUE(reread.PLU.ReportAfterIMP);
    EXPECT_TRUE(reread.Communication.DI90Report);

    // Clearing the flag leaves the stored UploadDate as it was.
    ASSERT_TRUE(reread.WriteTodayUploadingFalse());
    EXPECT_FALSE(loaded().Communication.TodayUploading);
    EXPECT_EQ(loaded().Communication.UploadDate, ran);
}

TEST_F(SettingsReadTest, LegacyDayNumbersAreRead) {
    // The legacy form counts days from a zero day. 0.25 is a quarter day, six hours on the zero
    // day. 45292 whole days lands on a date at midnight.
    writeFile("[Communication]\nUploadTime=0.25\nStartReportDate=45292\n");
    const Settings settings = loaded();
    EXPECT_EQ(settings.Communication.UploadTime, QDateTime(QDate(1899, 12, 30), QTime(6, 0)));
    EXPECT_EQ(settings.Communication.StartReportDate, QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
}

TEST_F(SettingsReadTest, ServerOptionsCreatedWhenMissing) {
    writeFile("[Communication]\nUpload=0\n");
    Settings settings(store);
    // ReadServerOptions creates the missing ServerOptions key with its defaults and then reads
    // them.
    ASSERT_TRUE(settings.ReadServerOptions());
    EXPECT_TRUE(store.valueExists(QStringLiteral("ServerOptions"), QStringLiteral("AutoLogon")));
    EXPECT_FALSE(settings.ServerOptions.AutoLogon);
    EXPECT_EQ(settings.ServerOptions.ServicePassword, QStringLiteral("kqm402851"));

    // A lower-case name overwrites AutoLogon, showing that reads ignore case.
    store.writeBoolean(QStringLiteral("ServerOptions"), QStringLiteral("autologon"), true);
    store.writeString(QStringLiteral("ServerOptions"), QStringLiteral("ServiceLogin"), "svc2");
    ASSERT_TRUE(settings.ReadServerOptions());
    EXPECT_TRUE(settings.ServerOptions.AutoLogon);
    EXPECT_EQ(settings.ServerOptions.ServiceLogin, QStringLiteral("svc2"));
}

TEST_F(SettingsReadTest, GenericAccessByPath) {
    Settings settings = loaded();
    QString message;
    struct Case {
        const char* path;
        const char* text;
        Settings::SetResult result;
        const char* shown;
    };
    // Accepted text is stored and reads back, from a fresh load, in the shown form. Text of the
    // wrong form is rejected and the value keeps its default. A path that is unknown or lacks a
    // section gives UnknownValue.
    const Case cases[] = {
        {"Communication/Upload", "1", Settings::SetResult::Ok, "true"},
        {"communication/upload", "false", Settings::SetResult::Ok, "false"},
        {"PLU/INGRIDIENT/FontSize3", "7", Settings::SetResult::Ok, "7"},
        {"Communication/ShiftStart", "1899-12-30T08:00:00.250", Settings::SetResult::Ok,
         "1899-12-30T08:00:00.250"},
        {"Communication/UploadInterval", "soon", Settings::SetResult::WrongForm, "30"},
        {"Communication/Upload", "maybe", Settings::SetResult::WrongForm, "false"},
        {"Communication/Nothing", "1", Settings::SetResult::UnknownValue, nullptr},
        {"Upload", "1", Settings::SetResult::UnknownValue, nullptr},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(settings.setValueText(path, QString::fromLatin1(c.text), &message), c.result)
            << c.path;
        if (c.shown) {
            EXPECT_EQ(loaded().valueText(path), QString::fromLatin1(c.shown)) << c.path;
        } else {
            // For a path it does not know, valueText gives a result that tests as false.
            EXPECT_FALSE(settings.valueText(path)) << c.path;
        }
    }
    // The nested path PLU/INGRIDIENT/FontSize3 reaches the PLU_INGRIDIENT member.
    EXPECT_EQ(loaded().PLU_INGRIDIENT.FontSize3, 7);
}

} // namespace
} // namespace zendra::catalogue

// The settings file: typed values, names without regard to case, the private file
// mode, exact date/time round trips and files that cannot be read.
#include "platform/settings_store.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <sys/stat.h>

namespace zendra::platform {
namespace {

// Each test gets a fresh TestEnvironment before the store is built, because members initialise in
// declaration order; the store's path then lies under that environment's config home, as the first
// test checks.
class SettingsStoreTest : public ::testing::Test {
protected:
    test::TestEnvironment environment;
    SettingsStore store;

    // Writes raw bytes over the store's file, making its directory first because the file may not
    // exist yet; under gtest a failed open ends only this helper, and the calling test goes on.
    void writeFile(const QByteArray& content) {
        QDir().mkpath(QFileInfo(store.filePath()).absolutePath());
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Gives the file's permission bits, with the set-id and sticky bits kept by the 07777 mask; a
    // failed stat gives 0, which no test expects, so a missing file fails every mode check.
    unsigned fileMode() const {
        struct stat info {};
        if (::stat(QFile::encodeName(store.filePath()).constData(), &info) != 0)
            return 0;
        return info.st_mode & 07777;
    }
    // A missing or unreadable file reads as an empty array.
    QByteArray fileContent() const {
        QFile file(store.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsStoreTest, FileLivesInTheConfigDirectoryAndStaysPrivate) {
    EXPECT_EQ(store.filePath(), environment.configHome() + QStringLiteral("/Kalvex/Orvane.conf"));
    // The first write creates the file, and it is created readable and writable by the owner only.
    EXPECT_TRUE(store.writeInteger(QStringLiteral("PSWD"), QStringLiteral("PSWD1"), 5));
    EXPECT_EQ(fileMode(), 0600u);

    // A file someone made readable for others is made private again by a write.
    ::chmod(QFile::encodeName(store.filePath()).constData(), 0644);
    // Any write, here of a string, sets the mode back to 0600 after it was widened to 0644.
    EXPECT_TRUE(store.writeString(QStringLiteral("PLU"), QStringLiteral("BarPrefix"), "23"));
    EXPECT_EQ(fileMode(), 0600u);
}

TEST_F(SettingsStoreTest, NamesCompareWithoutRegardToCase) {
    ASSERT_TRUE(store.writeString(QStringLiteral("Communication"), QStringLiteral("InOutDir"),
                                  QStringLiteral("/srv/a")));
    // Both the key and the value name are looked up in a spelling other than the one written.
    EXPECT_EQ(store.readString(QStringLiteral("COMMUNICATION"), QStringLiteral("INOUTDIR")).value,
              QStringLiteral("/srv/a"));
    EXPECT_TRUE(store.valueExists(QStringLiteral("communication"), QStringLiteral("inoutdir")));

    // Writing under another spelling replaces the value; no second entry appears.
    ASSERT_TRUE(store.writeString(QStringLiteral("communication"), QStringLiteral("INOUTDIR"),
                                  QStringLiteral("/srv/b")));
    // The name keeps the spelling of the first write, "InOutDir", though the second write used
    // "INOUTDIR".
    EXPECT_EQ(store.valueNames(QStringLiteral("Communication")),
              QStringList{QStringLiteral("InOutDir")});
    EXPECT_EQ(store.readString(QStringLiteral("Communication"), QStringLiteral("InOutDir")).value,
              QStringLiteral("/srv/b"));

    // Sub-keys too: "Plu/Ingridient" is "PLU/INGRIDIENT".
    ASSERT_TRUE(
        store.writeInteger(QStringLiteral("PLU/INGRIDIENT"), QStringLiteral("FontSize1"), 2));
    ASSERT_TRUE(
        store.writeInteger(QStringLiteral("Plu/Ingridient"), QStringLiteral("fontsize1"), 3));
    EXPECT_EQ(
        store.readInteger(QStringLiteral("PLU/INGRIDIENT"), QStringLiteral("FontSize1")).value, 3);
    // Only one value sits under the sub-key, because the second spelling overwrote 2 with 3.
    EXPECT_EQ(store.valueNames(QStringLiteral("PLU/INGRIDIENT")).size(), 1);
    // A key counts as present even when only a sub-key under it holds values.
    EXPECT_TRUE(store.keyExists(QStringLiteral("plu")));
}

TEST_F(SettingsStoreTest, MissingKeysAndValues) {
    EXPECT_FALSE(store.keyExists(QStringLiteral("SHOP")));
    // Nothing has been written yet, so the read reports Missing rather than an error.
    EXPECT_EQ(store.readInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1")).status,
              ReadStatus::Missing);
    ASSERT_TRUE(store.writeInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1"), 4));
    EXPECT_TRUE(store.keyExists(QStringLiteral("SHOP")));
    // An existing key does not make its other value names exist.
    EXPECT_FALSE(store.valueExists(QStringLiteral("SHOP"), QStringLiteral("FontSize2")));
    EXPECT_EQ(store.readBoolean(QStringLiteral("SHOP"), QStringLiteral("FontSize2")).status,
              ReadStatus::Missing);
}

TEST_F(SettingsStoreTest, StoredTextsReadByType) {
    // The file is written directly so that texts the store never writes itself, such as padded
    // numbers or words, reach the typed readers.
    writeFile("[T]\n"
              "int=30\nintSpaces= 7 \nintWord=abc\nintHuge=99999999999\nintEmpty=\n"
              "boolZero=0\nboolOne=1\nboolFive=5\nboolMinus=-1\nboolTrue=true\nboolYes=yes\n"
              "iso=2024-05-31T14:30:15.123\nlegacy=45000.5\nlegacyZero=0\n"
              "legacyNegative=-1.25\nnotDate=soon\n");
    const QString key = QStringLiteral("T");
    struct IntCase {
        const char* name;
        ReadStatus status;
        int value;
    };
    // For integers, surrounding blanks are dropped, while a word, an empty text and 99999999999,
    // which is beyond 2147483647, are WrongType.
    for (const IntCase& c : {IntCase{"int", ReadStatus::Ok, 30},
                             {"intSpaces", ReadStatus::Ok, 7},
                             {"intWord", ReadStatus::WrongType, 0},
                             {"intHuge", ReadStatus::WrongType, 0},
                             {"intEmpty", ReadStatus::WrongType, 0}}) {
        const auto read = store.readInteger(key, QString::fromLatin1(c.name));
        EXPECT_EQ(read.status, c.status) << c.name;
        // The value is compared only for Ok reads.
        if (c.status == ReadStatus::Ok) {
            EXPECT_EQ(read.value, c.value) << c.name;
        }
    }
    // A WrongType read still carries the stored text, here "abc".
    EXPECT_EQ(store.readInteger(key, QStringLiteral("intWord")).text, QStringLiteral("abc"));

    struct BoolCase {
        const char* name;
        ReadStatus status;
        bool value;
    };
    // Any integer other than 0, 5 and -1 included, reads as true, and so does the word "true";
    // "yes" is WrongType with value false, and the loop compares the value in every case.
    for (const BoolCase& c : {BoolCase{"boolZero", ReadStatus::Ok, false},
                              {"boolOne", ReadStatus::Ok, true},
                              {"boolFive", ReadStatus::Ok, true},
                              {"boolMinus", ReadStatus::Ok, true},
                              {"boolTrue", ReadStatus::Ok, true},
                              {"boolYes", ReadStatus::WrongType, false}}) {
        const auto read = store.readBoolean(key, QString::fromLatin1(c.name));
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.value, c.value) << c.name;
    }

    struct DateCase {
        const char* name;
        ReadStatus status;
        QDateTime value;
    };
    // An ISO text keeps its milliseconds; a bare number counts days from 1899-12-30, with the
    // fraction as part of a day, so 45000.5 is 2023-03-15 at noon and -1.25 is 1899-12-29 at
    // 06:00, with the fraction counted forward from that day's midnight.
    const DateCase dates[] = {
        {"iso", ReadStatus::Ok, QDateTime(QDate(2024, 5, 31), QTime(14, 30, 15, 123))},
        {"legacy", ReadStatus::Ok, QDateTime(QDate(2023, 3, 15), QTime(12, 0))},
        {"legacyZero", ReadStatus::Ok, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"legacyNegative", ReadStatus::Ok, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {"notDate", ReadStatus::WrongType, QDateTime()},
    };
    for (const DateCase& c : dates) {
        const auto read = store.readDateTime(key, QString::fromLatin1(c.name));
        EXPECT_EQ(read.status, c.status) << c.name;
        if (c.status == ReadStatus::Ok) {
            EXPECT_EQ(read.value, c.value) << c.name;
        }
    }
}

TEST_F(SettingsStoreTest, DateTimesRoundTripToTheMillisecond) {
    // The values cover the last millisecond of a day, day zero of the numeric date form, a leap
    // day, and the current time with whatever milliseconds it has.
    const QDateTime values[] = {
        QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 999)),
        QDateTime(QDate(1899, 12, 30), QTime(6, 7, 8, 1)), // a time of day
        QDateTime(QDate(2000, 2, 29), QTime(0, 0, 0, 0)),
        QDateTime::currentDateTime(),
    };
    for (const QDateTime& value : values) {
        // Each pass overwrites the same value name, so each read sees only the value just written.
        ASSERT_TRUE(store.writeDateTime(QStringLiteral("Communication"),
                                        QStringLiteral("UploadTime"), value));
        const auto read =
            store.readDateTime(QStringLiteral("Communication"), QStringLiteral("UploadTime"));
        ASSERT_TRUE(read.ok());
        // A failure message shows the expected value with milliseconds.
        EXPECT_EQ(read.value, value) << value.toString(Qt::ISODateWithMs).toStdString();
        // Milliseconds are also compared on their own.
        EXPECT_EQ(read.value.time().msec(), value.time().msec());
    }
    // The file holds readable text.
    EXPECT_TRUE(fileContent().contains("T"));
}

TEST_F(SettingsStoreTest, StringsWithSpecialCharactersRoundTrip) {
    // Commas, "=", ";", a leading "@", outer blanks, quotes, non-Latin letters, backslashes and a
    // null string must all come back unchanged, though commas, ";" and "@" have meaning in the
    // settings text form.
    const QString values[] = {QStringLiteral("a,b, c"),
                              QStringLiteral("x=y;z"),
                              QStringLiteral("@Variant(0)"),
                              QStringLiteral("  padded  "),
                              QStringLiteral("Кефир \"1%\""),
                              QStringLiteral("C:\\dir\\"),
                              QString()};
    // Each value replaces the previous one under the same name.
    for (const QString& value : values) {
        ASSERT_TRUE(store.writeString(QStringLiteral("Packer"), QStringLiteral("UserName"), value));
        EXPECT_EQ(store.readString(QStringLiteral("Packer"), QStringLiteral("UserName")).value,
                  value);
    }
}

TEST_F(SettingsStoreTest, BatchWriteAndDelete) {
    // One call writes values of mixed types under a single key.
    ASSERT_TRUE(store.writeValues(QStringLiteral("UPLDFiles"),
                                  {{QStringLiteral("SHP"), true},
                                   {QStringLiteral("SMG"), false},
                                   {QStringLiteral("Count"), 3},
                                   {QStringLiteral("Name"), QStringLiteral("n")}}));
    // Booleans are stored as 1 and 0 in the file text.
    EXPECT_TRUE(fileContent().contains("SHP=1"));
    EXPECT_TRUE(fileContent().contains("SMG=0"));
    // The lower-case name finds the value written as "SHP".
    EXPECT_TRUE(store.readBoolean(QStringLiteral("UPLDFiles"), QStringLiteral("shp")).value);

    // Deleting under another spelling removes the value, and the same holds for the key two lines
    // below.
    EXPECT_TRUE(store.deleteValue(QStringLiteral("UPLDFiles"), QStringLiteral("smg")));
    EXPECT_FALSE(store.valueExists(QStringLiteral("UPLDFiles"), QStringLiteral("SMG")));
    EXPECT_TRUE(store.deleteKey(QStringLiteral("upldfiles")));
    EXPECT_FALSE(store.keyExists(QStringLiteral("UPLDFiles")));
}

TEST_F(SettingsStoreTest, UnreadableFileIsReportedAndNeverOverwritten) {
    // A directory where the file should be: nothing can be read or written.
    ASSERT_TRUE(QDir().mkpath(store.filePath()));
    // A directory at the file's path can be neither read nor written, so the read reports Missing
    // while problems() records why.
    const auto read = store.readInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1"));
    EXPECT_EQ(read.status, ReadStatus::Missing);
    EXPECT_FALSE(store.problems().isEmpty());
    // The store is unusable here, unlike the damaged-file case, where the file can still be read.
    EXPECT_FALSE(store.isUsable());
    // The write is refused and the directory stays where it is.
    EXPECT_FALSE(store.writeInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1"), 1));
    EXPECT_TRUE(QFileInfo(store.filePath()).isDir());
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedAndKeptBeforeRewrite) {
    // The length is given explicitly because the bytes contain a NUL, where the one-argument
    // constructor would stop.
    writeFile(QByteArray("\x00\xff[[[\n=\n\xfe\x01=\x02\n[SHOP\nFontSize1=4\n", 27));
    const auto read = store.readInteger(QStringLiteral("SHOP"), QStringLiteral("FontSize1"));
    // The damaged bytes may leave the value readable or missing; only WrongType is ruled out.
    EXPECT_NE(read.status, ReadStatus::WrongType);
    EXPECT_FALSE(store.problems().isEmpty());
    // The damage is reported, yet the store stays usable, so writes go ahead.
    EXPECT_TRUE(store.isUsable());

    // The first rewrite keeps a copy of the damaged file.
    const QByteArray damaged = fileContent();
    EXPECT_TRUE(store.writeInteger(QStringLiteral("PSWD"), QStringLiteral("PSWD1"), 1));
    // The copy sits beside the file with ".damaged" appended and holds the bytes as they were
    // before the write.
    QFile copy(store.filePath() + QStringLiteral(".damaged"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    // After the rewrite the new value reads back.
    EXPECT_EQ(store.readInteger(QStringLiteral("PSWD"), QStringLiteral("PSWD1")).value, 1);
}

// A store keeps what it parsed while the file is unchanged; every way another
// writer can change the file must show in the next read of a store that read before.
TEST_F(SettingsStoreTest, ChangesByOtherWritersShowInTheNextRead) {
    const QString key = QStringLiteral("SHOP");
    const QString name = QStringLiteral("FontSize1");
    struct Case {
        const char* what;
        std::function<void()> change;
        ReadStatus status;
        int value;
        bool problems;
    };
    // Each case gives the status and value the next read must show, and whether problems() must
    // then be non-empty: a second store's write and a rewrite in other letter case are seen, a
    // removed file reads Missing with no problems, and damaged bytes or streamed values read
    // Missing with problems.
    const Case cases[] = {
        {"another store writes",
         [&] { SettingsStore(store.filePath()).writeInteger(key, name, 12); }, ReadStatus::Ok, 12,
         false},
        {"rewritten in place", [&] { writeFile("[Shop]\nfontsize1=345\n"); }, ReadStatus::Ok, 345,
         false},
        {"removed", [&] { QFile::remove(store.filePath()); }, ReadStatus::Missing, 0, false},
        {"damaged", [&] { writeFile(QByteArray("[SHOP]\0\xff\n", 10)); }, ReadStatus::Missing, 0,
         true},
        {"streamed values", [&] { writeFile("[SHOP]\nFontSize1=@Variant(\\0)\n"); },
         ReadStatus::Missing, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a file holding only the 7 written next.
        QFile::remove(store.filePath());
        ASSERT_TRUE(store.writeInteger(key, name, 7));
        // This read makes the store parse the file before the change.
        ASSERT_EQ(store.readInteger(key, name).value, 7);
        const SettingsStore copy = store; // copies share what was parsed
        c.change();
        // The copy made after parsing must see the change just as the original does.
        for (const SettingsStore* reader : std::array<const SettingsStore*, 2>{&store, &copy}) {
            const auto read = reader->readInteger(key, name);
            EXPECT_EQ(read.status, c.status);
            if (c.status == ReadStatus::Ok) {
                EXPECT_EQ(read.value, c.value);
            }
            // The problems are joined into the failure message.
            EXPECT_EQ(!reader->problems().isEmpty(), c.problems)
                << reader->problems().join(QLatin1Char('|')).toStdString();
        }
    }
}

// "//" in a key makes a group of no name, the group itself again: reading such
// a file must end (it once walked the same group for ever).
TEST_F(SettingsStoreTest, DoubledSlashesInAKeyAreReadOnce) {
    // The doubled slash sits in the first section, so reading the later value there and the next
    // section shows the reader got past it.
    writeFile("[Communication]\nUpload//Interval=5\nInOutDir=/srv\n[Shop]\nFlag=1\n");
    EXPECT_TRUE(store.keyExists(QStringLiteral("Communication")));
    EXPECT_EQ(store.readString(QStringLiteral("Communication"), QStringLiteral("InOutDir")).value,
              QStringLiteral("/srv"));
    EXPECT_TRUE(store.readBoolean(QStringLiteral("Shop"), QStringLiteral("Flag")).value);
}

// The static dateTimeFromText parses texts without a store and gives a result that tests false for
// text it refuses.
TEST(SettingsStoreText, LegacyDayNumbers) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // Day 1 is 1899-12-31 and 0.75 of a day is 18:00; 0.999999999 of a day is 86399999.9 ms, which
    // rounds up to the next midnight, and 0.000011574 of a day is 999.99 ms, which rounds to one
    // second.
    const Case cases[] = {
        {"1", QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
        {"0.75", QDateTime(QDate(1899, 12, 30), QTime(18, 0))},
        {"45000.999999999", QDateTime(QDate(2023, 3, 16), QTime(0, 0))}, // rounds to midnight
        {"36526.000011574", QDateTime(QDate(2000, 1, 1), QTime(0, 0, 1))},
    };
    for (const Case& c : cases) {
        const auto value = SettingsStore::dateTimeFromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
    }
    // A day count too large for any date, a non-number, and an ISO text with month 13 and day 45
    // are all refused.
    EXPECT_FALSE(SettingsStore::dateTimeFromText(QStringLiteral("1e300")));
    EXPECT_FALSE(SettingsStore::dateTimeFromText(QStringLiteral("nan")));
    EXPECT_FALSE(SettingsStore::dateTimeFromText(QStringLiteral("2024-13-45T00:00:00")));
}

} // namespace
} // namespace zendra::platform

// zendra-cli settings: dump of a fresh settings file, get and set by type, and
// the exit codes of bad arguments and damaged files.
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Result {
    int exitCode;
    QString out;
    QString err;
};

// Starts the built zendra-cli with the given arguments, waits up to 30 seconds and returns the
// exit code and both streams. A timeout is recorded as a non-fatal failure, and the result is
// still returned.
Result runCli(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // private XDG dirs
    process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The settings file that the CLI reads and writes, under the environment's config home. Tests read
// it directly, replace it with a folder, or check its permissions.
QString settingsFile(const zendra::test::TestEnvironment& environment) {
    return environment.configHome() + QStringLiteral("/Kalvex/Orvane.conf");
}

// A dump in an empty environment must exit 0 with nothing on stderr. It must show the chosen
// defaults, print each path once, and list its keys in one fixed order.
TEST(CliSettings, DumpOfAFreshConfigListsEveryKeyWithItsDefault) {
    zendra::test::TestEnvironment environment;
    const Result result = runCli({"settings", "dump"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();

    // Empty pieces are dropped, so the trailing newline does not count as an entry.
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char* line :
         {"PLU/INGRIDIENT/FontSize1=2", "PLU/INGRIDIENT/FontSize10=0", "Communication/Upload=false",
          "Communication/UploadInterval=30", "Communication/DatabaseURL=",
          "SMTPClient/SMTPIPAdress=127.0.0.1", "UPLDFiles/SYNC=false", "SCROLLMESSAGE/SMESSTYPE1=4",
          "ServerOptions/ServiceLogin=svcx", "Communication/ShiftStart=1899-12-30T00:00:00.000",
          "Packer/Password=MXLPR27", "PSWD/PSWD8=0"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;

    // One line per value, every key present, nothing twice.
    QStringList keys;
    // paths holds every full path seen so far, to catch duplicates; keys keeps each key once, in
    // the order it first appears.
    QStringList paths;
    for (const QString& line : lines) {
        // The path is everything before the first '=', so "Communication/DatabaseURL=" gives
        // "Communication/DatabaseURL" with an empty value.
        const QString path = line.section(QLatin1Char('='), 0, 0);
        EXPECT_FALSE(paths.contains(path)) << path.toStdString();
        paths.append(path);
        // section(..., 0, -2) drops only the last segment, so "PLU/INGRIDIENT/FontSize1" gives the
        // key "PLU/INGRIDIENT", which is separate from "PLU".
        const QString key = path.section(QLatin1Char('/'), 0, -2);
        if (!keys.contains(key))
            keys.append(key);
    }
    // An exact comparison: every key must appear in this order of first appearance, and no other
    // key may appear.
    EXPECT_EQ(keys, (QStringList{"Communication", "ServerOptions", "UPLDFiles", "SMTPClient",
                                 "SHOP", "MAINGROUP", "DEPART", "INGRIDIENT", "SPECMESS", "PLU",
                                 "PLU/INGRIDIENT", "PLU/SPECMESS", "Packer", "Markirator",
                                 "SCROLLMESSAGE", "RUN", "PSWD"}));
    // The default BASEDIR depends on the environment's data home, so it is built here rather than
    // listed with the fixed defaults.
    EXPECT_TRUE(lines.contains(QStringLiteral("Communication/BASEDIR=") + environment.dataHome() +
                               QStringLiteral("/Kalvex/Orvane/DATA")));

    // The dump must have created the settings file, readable and writable by its owner only. If
    // stat fails, the file does not exist.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile(environment)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CliSettings, SetThenGetByType) {
    zendra::test::TestEnvironment environment;
    struct Case {
        const char* path;
        const char* value;
        const char* shown;
    };
    // Two cases show that paths match regardless of case and that "1" for a boolean reads back as
    // "true". The time case keeps its milliseconds.
    const Case cases[] = {
        {"Communication/UploadInterval", "45", "45"},
        {"communication/upload", "1", "true"},
        {"Communication/Upload", "false", "false"},
        {"Communication/DatabaseURL", "postgresql://u@127.0.0.1:5432/shop",
         "postgresql://u@127.0.0.1:5432/shop"},
        {"Communication/UploadTime", "1899-12-30T21:15:00.500", "1899-12-30T21:15:00.500"},
        {"PLU/INGRIDIENT/FontSize2", "5", "5"},
        {"SCROLLMESSAGE/SMESSTYPE2", "4", "4"},
    };
    // The cases share one file and run in order, so the "false" case overwrites the "true" set
    // just before it.
    for (const Case& c : cases) {
        const Result set = runCli({"settings", "set", c.path, c.value});
        EXPECT_EQ(set.exitCode, 0) << c.path << ": " << set.err.toStdString();
        const Result get = runCli({"settings", "get", c.path});
        EXPECT_EQ(get.exitCode, 0) << c.path;
        // get prints exactly the stored value followed by one newline.
        EXPECT_EQ(get.out, QString::fromUtf8(c.shown) + QLatin1Char('\n')) << c.path;
    }
    // A value set before anything else does not stop the key's other defaults.
    zendra::test::TestEnvironment fresh;
    // Here the CLI runs against the fresh environment, whose settings file does not exist yet.
    ASSERT_EQ(runCli({"settings", "set", "SHOP/FontSize2", "3"}).exitCode, 0);
    // The other SHOP values still read their defaults: FontSize1 is 4.
    EXPECT_EQ(runCli({"settings", "get", "SHOP/FontSize1"}).out, QStringLiteral("4\n"));
    QFile file(settingsFile(fresh));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The default is also written to the file, not only reported by get.
    EXPECT_TRUE(file.readAll().contains("FontSize1=4"));
}

// Every malformed command exits 2 and prints nothing on stdout. Its stderr names the kind of
// problem, matched case-insensitively.
TEST(CliSettings, BadArgumentsExitWithStatusTwo) {
    zendra::test::TestEnvironment environment;
    struct Case {
        QStringList args;
        const char* message;
    };
    // Covers values that do not parse as their path's type, unknown values and keys, a path with
    // no key part, too few or too many arguments, and an unknown subcommand.
    const Case cases[] = {
        {{"settings", "set", "Communication/UploadInterval", "soon"}, "integer"},
        {{"settings", "set", "Communication/Upload", "maybe"}, "boolean"},
        {{"settings", "set", "Communication/UploadDate", "tomorrow"}, "date"},
        {{"settings", "set", "Communication/NoSuchValue", "1"}, "unknown"},
        {{"settings", "get", "NoSuchKey/Upload"}, "unknown"},
        {{"settings", "get", "Upload"}, "unknown"},
        {{"settings", "get"}, "usage"},
        {{"settings", "set", "Communication/Upload"}, "usage"},
        {{"settings", "dump", "extra"}, "usage"},
        {{"settings", "frobnicate"}, "unknown"},
        {{"settings"}, "usage"},
    };
    for (const Case& c : cases) {
        const Result result = runCli(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromLatin1(c.message), Qt::CaseInsensitive))
            << c.args.join(' ').toStdString() << ": " << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << c.args.join(' ').toStdString();
    }
    // The refused value left the stored one alone.
    EXPECT_EQ(runCli({"settings", "get", "Communication/UploadInterval"}).out,
              QStringLiteral("30\n"));
}

// Switching GroupToDVC is refused while PLU numbers exist that a device could
// not show under the new state, and the refusal lists them.
TEST(CliSettings, GroupToDvcChangesOnlyWhileEveryPluNumberStaysValid) {
    zendra::test::TestEnvironment environment;
    // Runs a command that must succeed and returns its trimmed stdout. For the add commands this
    // is the new number, which the enclosing command uses.
    const auto ok = [](const QStringList& args) {
        const Result result = runCli(args);
        EXPECT_EQ(result.exitCode, 0)
            << args.join(' ').toStdString() << ": " << result.err.toStdString();
        return result.out.trimmed();
    };
    const QString group = ok({"group", "add", ok({"dept", "add", "Main"}), "Fruit"});
    for (const char* name : {"Pears", "Plums"})
        ok({"plu", "set", ok({"plu", "add", group}), QStringLiteral("COMMODITY1=%1").arg(name)});
    // The SQLite catalogue file in BASEDIR, found through the CLI so the test edits the same
    // database.
    const QString database =
        ok({"settings", "get", "Communication/BASEDIR"}) + QStringLiteral("/orvane.db");
    // Rewrites PLUNUMBER in TPLU directly, without the CLI. The inner block destroys db and query
    // before removeDatabase, so the connection name is free for the next call.
    const auto renumber = [&database](qint64 from, qint64 to) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "renumber");
            db.setDatabaseName(database);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(QStringLiteral("update TPLU set PLUNUMBER=%1 where PLUNUMBER=%2")
                                       .arg(to)
                                       .arg(from)));
        }
        QSqlDatabase::removeDatabase("renumber");
    };
    // Pears becomes 100000 and Plums 1000000, the numbers that the refusals list.
    renumber(1, 100000);
    renumber(2, 1000000);

    // The shipped language file is Russian, so the refusal comes in its Russian form.
    const QString refusal =
        QStringLiteral("Невозможно сохранить настройки - найдены недопустимые номера PLU:");
    // The cases run in order on one catalogue. Trace: true is refused for both PLUs and false is
    // refused for Plums, so the stored value stays false. Once Plums is back at 2, false is
    // accepted. Then "1" is refused for Pears, and after Pears moves to 100001, true is accepted.
    const struct {
        std::pair<qint64, qint64> renumbered; // before the attempt, {0, 0} for none
        const char* value;
        int exitCode;
        const char* listed; // the lines after the refusal
        const char* stored;
    } cases[] = {
        {{0, 0}, "true", 1, "100000 Pears\n1000000 Plums", "false"},
        {{0, 0}, "false", 1, "1000000 Plums", "false"},
        {{1000000, 2}, "false", 0, "", "false"},
        {{0, 0}, "1", 1, "100000 Pears", "false"},
        {{100000, 100001}, "true", 0, "", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // {0, 0} means no renumbering before this attempt.
        if (c.renumbered.first != 0)
            renumber(c.renumbered.first, c.renumbered.second);
        // The path is given in lower case; the check below reads it back under its stored
        // spelling.
        const Result result = runCli({"settings", "set", "communication/grouptodvc", c.value});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        // On refusal, stderr holds the program prefix, the refusal line, then one "number name"
        // line for each offending PLU.
        if (c.exitCode != 0) {
            EXPECT_EQ(result.err.trimmed(), QStringLiteral("zendra-cli: ") + refusal +
                                                QLatin1Char('\n') + QString::fromUtf8(c.listed));
        }
        // Checked after every case, so a refused set must leave the earlier value in place.
        EXPECT_EQ(ok({"settings", "get", "Communication/GroupToDVC"}), QString::fromUtf8(c.stored));
    }
}

TEST(CliSettings, DamagedFilesAreReportedWithDefaults) {
    zendra::test::TestEnvironment environment;
    QDir().mkpath(QFileInfo(settingsFile(environment)).absolutePath());
    {
        QFile file(settingsFile(environment));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // UploadInterval holds text where an integer is expected.
        file.write("[Communication]\nUploadInterval=often\n");
    }
    // A value of the wrong type does not fail get. The default 30 is printed, and stderr names
    // both the path and the bad text.
    const Result wrongType = runCli({"settings", "get", "Communication/UploadInterval"});
    EXPECT_EQ(wrongType.exitCode, 0);
    EXPECT_EQ(wrongType.out, QStringLiteral("30\n"));
    EXPECT_TRUE(wrongType.err.contains(QStringLiteral("Communication/UploadInterval")));
    EXPECT_TRUE(wrongType.err.contains(QStringLiteral("often")));

    // A file that cannot be read: defaults are shown, a change fails.
    QFile::remove(settingsFile(environment));
    // Creating a directory at the file's own path leaves something that cannot be read as a
    // settings file.
    QDir().mkpath(settingsFile(environment));
    const Result unreadable = runCli({"settings", "dump"});
    EXPECT_EQ(unreadable.exitCode, 0);
    EXPECT_TRUE(unreadable.out.contains(QStringLiteral("SHOP/FontSize1=4\n")));
    EXPECT_TRUE(unreadable.err.contains(QStringLiteral("cannot be read")));
    // The change cannot be stored, so set exits 1 rather than the 2 used for bad arguments.
    const Result set = runCli({"settings", "set", "SHOP/FontSize1", "2"});
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_FALSE(set.err.isEmpty());
}

} // namespace

// zendra-cli db and user commands on both engines, run as separate processes:
// the start-up check on an empty database, backup and maintenance, the user
// commands with their rights and refusals, and bad databases (non-zero exits).
#include "catalogue/schema.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zendra::test {
namespace {

// Holds one finished zendra-cli run; exitCode stays -1 when the process did not exit normally, so
// a crash can pass neither as success nor as one of the refusal codes 1 and 2 the tests expect.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the built binary as a separate process and waits up to 60 seconds. A timeout fails the
// current test through EXPECT_TRUE, but the function still returns whatever output was read by
// then.
Result runCli(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // private XDG
    process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), args);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Login options for the svcx account. They go in front of every command that needs an
// administrator here: backup, maintain, move and the user commands.
const QStringList kAdmin{QStringLiteral("--login"), QStringLiteral("svcx"),
                         QStringLiteral("--password"), QStringLiteral("svcx")};

class CliDbTest : public DatabaseTest {
protected:
    // No schema is prepared beforehand, so the first db check in a test finds an empty database
    // and must create everything itself.
    bool wantsSchema() const override { return false; }

    // The scratch database: BASEDIR is in the settings (SQLite), or --database URL.
    Result run(const QStringList& args) {
        QStringList all;
        // The database option comes before the command arguments, so kAdmin and the command words
        // always follow it.
        if (engine() == catalogue::Engine::PostgreSQL)
            all << QStringLiteral("--database") << scratch().url();
        return runCli(all + args);
    }
    // Runs a statement on the test's own connection and returns the first column of the first row
    // as an int, or -1 when there is no row. For example, SELECT count(*) FROM USERS gives 2 right
    // after the first check.
    int count(const QString& statement) {
        QSqlQuery query = sql(statement);
        return query.next() ? query.value(0).toInt() : -1;
    }
};

TEST_P(CliDbTest, CheckCreatesTheDatabaseOnceAndMaintenanceRuns) {
    // The first check on an empty database reports each step it takes on stdout, so the test can
    // look for single lines in the output.
    const Result first = run({QStringLiteral("db"), QStringLiteral("check")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("created table TPLU\n")));
    EXPECT_TRUE(first.out.contains(QStringLiteral("filled functions with 11 rows")));
    // A fresh check must leave 30 tables and 2 users on either engine. The last test below removes
    // the rows with UserGrants 0 and expects one row to remain.
    EXPECT_EQ(database().dialect().tables(connection().db(), QString()).size(), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERS")), 2);

    const Result second = run({QStringLiteral("db"), QStringLiteral("check")});
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    // startsWith rather than contains: the up-to-date line must be the first thing printed, not a
    // line after some creation steps.
    EXPECT_TRUE(second.out.startsWith(QStringLiteral("database is up to date")))
        << second.out.toStdString();

    // Backup and maintenance run only after the database exists and need the administrator login.
    const Result backup = run(kAdmin + QStringList{QStringLiteral("db"), QStringLiteral("backup")});
    EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    const Result maintain =
        run(kAdmin + QStringList{QStringLiteral("db"), QStringLiteral("maintain")});
    EXPECT_EQ(maintain.exitCode, 0) << maintain.err.toStdString();
}

TEST_P(CliDbTest, UserCommands) {
    const QStringList add{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("Anna K"),
                          QStringLiteral("anna"), QStringLiteral("pw1"), QStringLiteral("--admin")};
    // --admin is stored as UserGrants 1, which the count helper reads back for anna.
    const Result added = run(kAdmin + add);
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT UserGrants FROM USERS WHERE UserLogin = 'anna'")), 1);

    const QStringList anna{QStringLiteral("--login"), QStringLiteral("anna"),
                           QStringLiteral("--password"), QStringLiteral("pw1")};
    // Anna's new login must work at once. user list prints one tab-separated line per listed user,
    // with the login before the name.
    const Result list = run(anna + QStringList{QStringLiteral("user"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("\tanna\tAnna K\t")));
    EXPECT_EQ(list.out.count(QLatin1Char('\n')), 2); // the service account is not listed

    // Each refusal gives a label for SCOPED_TRACE, its arguments and the expected exit code. The
    // code is 1 where the command ran and was refused, and 2 for usage errors such as missing
    // arguments or an unknown subcommand.
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
    } refusals[] = {
        {"password of a listed user", kAdmin + QStringList{"user", "add", "Bob", "bob", "pw1"}, 1},
        {"no administrator (server mode)", QStringList{"user", "add", "Bob", "bob", "pw2"}, 1},
        {"wrong password", QStringList{"--login", "anna", "--password", "PW1", "user", "list"}, 1},
        {"unknown login to delete", kAdmin + QStringList{"user", "delete", "nobody"}, 1},
        {"missing arguments", kAdmin + QStringList{"user", "add", "Bob"}, 2},
        {"unknown command", kAdmin + QStringList{"user", "rename"}, 2},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const Result result = run(r.args);
        // Every refusal must explain itself on stderr. The count after the loop checks that none
        // of them added a user: 3 is the 2 from the check plus anna.
        EXPECT_EQ(result.exitCode, r.exitCode) << result.out.toStdString();
        EXPECT_FALSE(result.err.isEmpty());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERS")), 3);

    // This comes last because anna's own login is used to delete anna; an administrator may remove
    // their own account.
    const Result deleted = run(anna + QStringList{QStringLiteral("user"), QStringLiteral("delete"),
                                                  QStringLiteral("anna")});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERS WHERE UserLogin = 'anna'")), 0);
}

TEST_P(CliDbTest, ServerModeWithoutServiceAccountFails) {
    ASSERT_EQ(run({QStringLiteral("db"), QStringLiteral("check")}).exitCode, 0);
    // Deleting the UserGrants 0 rows takes away the account the check needs in server mode. The
    // next check must then exit 1 and leave the one remaining user alone rather than re-create
    // anything.
    sql(QStringLiteral("DELETE FROM USERS WHERE UserGrants = 0"));
    const Result result = run({QStringLiteral("db"), QStringLiteral("check")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.err.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERS")), 1); // nothing re-created
}

// Runs each parameterised test above once per engine.
ZENDRA_ON_BOTH_ENGINES(CliDbTest);

// Bad databases end the command with a non-zero exit code and the reason.
class CliDbFailureTest : public ::testing::Test {
protected:
    // Gives each test its own environment. Its dataHome and root are the folders these tests
    // inspect and fill.
    TestEnvironment environment_;
};

TEST_F(CliDbFailureTest, EmptyDataHomeGetsTheDefaultDatabase) {
    // With nothing configured, db check must create the database at the default path under the
    // data home.
    const Result result = runCli({QStringLiteral("db"), QStringLiteral("check")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        QFile::exists(environment_.dataHome() + QStringLiteral("/Kalvex/Orvane/DATA/orvane.db")));
}

TEST_F(CliDbFailureTest, UnusableDatabasesExitNonZero) {
    // 2048 bytes of 'j' make a file with the database's name that is not a database. Its content
    // is compared again at the end to prove nothing was written to it.
    QDir().mkpath(environment_.root() + QStringLiteral("/junk"));
    QFile junk(environment_.root() + QStringLiteral("/junk/orvane.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(2048, 'j'));
    junk.close();
    const QString junkDir = environment_.root() + QStringLiteral("/junk");
    // Both cases must exit 1 with the database creation message plus their own cause. The refused
    // server is named by its address, and the ftp scheme is named as not a database URL.
    const struct {
        const char* what;
        QStringList args;
        const char* cause;
    } cases[] = {
        {"server refuses",
         {"--database", "postgresql://postgres@127.0.0.1:1/zendra", "db", "check"},
         "127.0.0.1"},
        {"not a URL", {"--database", "ftp://127.0.0.1/x", "db", "check"}, "not a database URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = runCli(c.args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("Database creation ORVANE")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QLatin1String(c.cause))) << result.err.toStdString();
    }

    // A file that is not a database is reported and left as it was.
    ASSERT_EQ(runCli({QStringLiteral("settings"), QStringLiteral("set"),
                      QStringLiteral("Communication/BASEDIR"), junkDir})
                  .exitCode,
              0);
    // Pointing BASEDIR at the junk folder through the settings command makes this check open the
    // junk file. It must fail with "not a database" and leave every byte unchanged.
    const Result result = runCli({QStringLiteral("db"), QStringLiteral("check")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("not a database"))) << result.err.toStdString();
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    EXPECT_EQ(junk.readAll(), QByteArray(2048, 'j'));
}

TEST_F(CliDbFailureTest, MoveToAFolderThatCannotExist) {
    ASSERT_EQ(runCli({QStringLiteral("db"), QStringLiteral("check")}).exitCode, 0);
    // A path below a plain file can never become a folder, so moving the database there must fail.
    QFile blocker(environment_.root() + QStringLiteral("/plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result moved = runCli(kAdmin + QStringList{QStringLiteral("db"), QStringLiteral("move"),
                                                     blocker.fileName() + QStringLiteral("/db")});
    // After the failed move, a later check must still print the up-to-date line, so the database
    // was neither lost nor half moved.
    EXPECT_EQ(moved.exitCode, 1);
    // The database stays where it was.
    EXPECT_EQ(runCli({QStringLiteral("db"), QStringLiteral("check")}).out.left(22),
              QStringLiteral("database is up to date"));

    const QString target = environment_.root() + QStringLiteral("/elsewhere");
    // A move to a fresh folder then succeeds. The file appears there, and the next check names the
    // new folder in its output.
    const Result ok =
        runCli(kAdmin + QStringList{QStringLiteral("db"), QStringLiteral("move"), target});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("/orvane.db")));
    EXPECT_TRUE(runCli({QStringLiteral("db"), QStringLiteral("check")}).out.contains(target));
}

} // namespace
} // namespace zendra::test

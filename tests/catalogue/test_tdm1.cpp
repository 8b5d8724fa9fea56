// The data module's creation on good and bad databases, moving the database to
// another folder, and the periodic refresh.
#include "catalogue/database_errors.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "support/database_fixture.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace zendra::catalogue {
namespace {

class TDM1Test : public test::DatabaseTest {
protected:
    // No ready-made schema is provided, so the data module must create the tables itself on its
    // first start.
    bool wantsSchema() const override { return false; }
};

TEST_P(TDM1Test, FirstStartCreatesEverythingSecondChangesNothing) {
    TDM1& first = dm();
    ASSERT_TRUE(first.connected()) << reportsText();
    // The first module starts on an empty database, so its startup actions include creating TPLU.
    EXPECT_TRUE(first.startupActions().contains(QStringLiteral("created table TPLU")));
    EXPECT_TRUE(first.instanceTag().startsWith(QStringLiteral("vozod")));
    EXPECT_EQ(first.scrollColors().size(), 16u);
    EXPECT_EQ(first.scrollColors()[8].caption, QStringLiteral("No color (invert)"));
    // A second module on the same database finds everything in place: it reports no startup
    // actions and no errors.
    TDM1& second = recreateDm();
    ASSERT_TRUE(second.connected()) << reportsText();
    EXPECT_EQ(second.startupActions(), QStringList());
    EXPECT_TRUE(errors().reports().empty()) << reportsText();
}

TEST_P(TDM1Test, RefreshTimerFollowsUpdatedAndInterval) {
    TDM1& module = dm();
    ASSERT_TRUE(module.connected()) << reportsText();
    EXPECT_TRUE(module.refreshTimer().isActive()); // Updated is on by default
    // Interval is in minutes: the default 5 gives 5 * 60000 = 300000 ms.
    EXPECT_EQ(module.refreshTimer().interval(), 5 * 60000);
    module.settings().Communication.Interval = 2;
    // Settings changes take effect on the timer only when applyRefreshSettings is called.
    module.applyRefreshSettings();
    EXPECT_EQ(module.refreshTimer().interval(), 2 * 60000);
    module.settings().Communication.Updated = false;
    module.applyRefreshSettings();
    // Turning Updated off stops the timer, whatever the interval.
    EXPECT_FALSE(module.refreshTimer().isActive());

    QSignalSpy refreshed(&module, &TDM1::refreshed);
    // Refresh emits refreshed once, even with the timer stopped.
    module.Refresh();
    EXPECT_EQ(refreshed.count(), 1);
}

ZENDRA_ON_BOTH_ENGINES(TDM1Test);

// Bad databases: every failure is reported with its cause and leaves the data
// module unconnected.
class TDM1FailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings settings;
        // Each test starts from default settings written to the store.
        settings.WriteDefaultSettings();
    }
    void setBaseDir(const QString& dir) {
        // A separate Settings object saves BASEDIR to the store, so a data module created
        // afterwards sees it.
        Settings settings;
        settings.Communication.BASEDIR = dir;
        ASSERT_TRUE(settings.SaveBASEDIR());
    }
    // Creates the data module and returns its one report.
    platform::ErrorReport createFailing(TDM1Options options = {}) {
        // The module is built and destroyed inside this call; only its report outlives it.
        TDM1 module(texts_, errors_, options);
        EXPECT_FALSE(module.connected());
        const auto reports = errors_.reports();
        EXPECT_EQ(reports.size(), 1u);
        // If there is no report, an empty one is returned, so the callers' checks fail instead of
        // reading past the end.
        return reports.empty() ? platform::ErrorReport{} : reports.back();
    }

    test::TestEnvironment environment_;
    localisation::TLanguageConvertor texts_;
    platform::CollectingErrorSink errors_;
};

TEST_F(TDM1FailureTest, FileThatIsNotADatabaseIsLeftAlone) {
    const QString dir = environment_.root() + QStringLiteral("/db");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/orvane.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The folder holds a file named orvane.db made of 4096 'x' bytes.
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    file.close();
    setBaseDir(dir);

    const platform::ErrorReport report = createFailing();
    EXPECT_EQ(report.summary, QStringLiteral("Database creation ORVANE"));
    EXPECT_TRUE(report.details.contains(QStringLiteral("not a database")))
        << report.details.toStdString();
    // The details carry the engine's cause and end with the advice line.
    EXPECT_TRUE(report.details.endsWith(QStringLiteral("Call the administrator")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bad file must be neither deleted nor overwritten.
    EXPECT_EQ(file.readAll(), garbage);
}

TEST_F(TDM1FailureTest, FolderThatCannotBeCreated) {
    // A plain file in the path makes the folder below it impossible to create.
    const QString blocker = environment_.root() + QStringLiteral("/plainfile");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    setBaseDir(blocker + QStringLiteral("/DATA"));
    const platform::ErrorReport report = createFailing();
    EXPECT_EQ(report.summary, QStringLiteral("Database creation ORVANE"));
    // The details name the folder that could not be created.
    EXPECT_TRUE(report.details.contains(QStringLiteral("plainfile/DATA")));
}

TEST_F(TDM1FailureTest, ReadOnlyFolder) {
    // Root ignores permission bits, so for root the write would not be refused.
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind root";
    const QString dir = environment_.root() + QStringLiteral("/readonly");
    QDir().mkpath(dir);
    // The owner may read and enter the folder but not write to it, so no database file can be
    // created there.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    setBaseDir(dir);
    const platform::ErrorReport report = createFailing();
    EXPECT_EQ(report.summary, QStringLiteral("Database creation ORVANE"));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/orvane.db")));
    // Write permission is restored so the folder can be removed again.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(TDM1FailureTest, PostgreSQLRefusingTheConnection) {
    const struct {
        const char* url;
        const char* cause;
    } cases[] = {
        {"postgresql://postgres@127.0.0.1:1/zendra", "127.0.0.1"}, // nothing listens there
        {"postgresql://nobody@/zendra", "no host"},
        {"mysql://root@127.0.0.1/zendra", "not a database URL"},
    };
    // errors_ is cleared for each URL so createFailing sees only that case's report. The causes
    // are nothing listening on port 1, no host, and a scheme other than postgresql.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        errors_.clear();
        TDM1Options options;
        options.databaseUrl = QString::fromLatin1(c.url);
        const platform::ErrorReport report = createFailing(options);
        EXPECT_EQ(report.summary, QStringLiteral("Database creation ORVANE"));
        EXPECT_TRUE(report.details.contains(QLatin1String(c.cause)))
            << report.details.toStdString();
    }
}

TEST_F(TDM1FailureTest, PostgreSQLDatabaseThatDoesNotExist) {
    // This test needs a reachable server; without one it is skipped.
    const QString server = test::testPostgresUrl();
    if (server.isEmpty())
        GTEST_SKIP() << "set ZENDRA_TEST_PG_URL to run the PostgreSQL variant";
    QUrl url(server);
    // Only the path, which is the database name, changes; host and user stay those of the working
    // server.
    url.setPath(QStringLiteral("/zendra_no_such_database"));
    TDM1Options options;
    options.databaseUrl = url.toString();
    const platform::ErrorReport report = createFailing(options);
    EXPECT_TRUE(report.details.contains(QStringLiteral("zendra_no_such_database")))
        << report.details.toStdString();
}

// Moving the SQLite database to another folder.
class MoveDatabaseTest : public TDM1FailureTest {};

TEST_F(MoveDatabaseTest, EmptyFolderGetsAFreshDatabase) {
    const QString oldDir = environment_.root() + QStringLiteral("/old");
    setBaseDir(oldDir);
    // No options are passed, so the module uses the SQLite file under BASEDIR.
    TDM1 module(texts_, errors_);
    ASSERT_TRUE(module.connected());
    ASSERT_TRUE(module.LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")));
    // A row in the old database shows below that the new database is not a copy of it.
    runSql(module.connection().db(),
           QStringLiteral("INSERT INTO TDEPART (DEPARTCODE, DEPARTNAME) VALUES (1, 'old')"));
    QSignalSpy changed(&module, &TDM1::databaseChanged);

    const QString newDir = environment_.root() + QStringLiteral("/new");
    // The new folder does not exist yet and must be created by the move.
    ASSERT_TRUE(module.MoveDatabase(newDir)) << errors_.reports().size();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(QFile::exists(newDir + QStringLiteral("/orvane.db")));
    // The stored BASEDIR must follow the move, not only the in-memory setting.
    EXPECT_EQ(Settings()
                  .store()
                  .readString(QStringLiteral("Communication"), QStringLiteral("BASEDIR"))
                  .value,
              newDir);
    EXPECT_EQ(module.database().location().sqliteFile, newDir + QStringLiteral("/orvane.db"));
    QSqlQuery departments =
        runSql(module.connection().db(), QStringLiteral("SELECT count(*) FROM TDEPART"));
    ASSERT_TRUE(departments.next());
    // Zero departments means the target folder got a fresh database.
    EXPECT_EQ(departments.value(0).toInt(), 0);
    departments.finish();
    // After the move the current user is the temporary administrator, and svcx can log in again
    // against the new database.
    EXPECT_EQ(module.currentUser().name, QStringLiteral("Temp. administrator"));
    EXPECT_TRUE(module.users().LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")));
}

TEST_F(MoveDatabaseTest, FailedMoveKeepsTheOldDatabase) {
    const QString oldDir = environment_.root() + QStringLiteral("/old");
    setBaseDir(oldDir);
    TDM1 module(texts_, errors_);
    ASSERT_TRUE(module.connected());
    QFile blocker(environment_.root() + QStringLiteral("/plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // The target lies under a plain file, so the move fails.
    EXPECT_FALSE(module.MoveDatabase(blocker.fileName() + QStringLiteral("/new")));
    ASSERT_EQ(errors_.reports().size(), 1u);
    EXPECT_EQ(errors_.reports()[0].summary, QStringLiteral("Error setting database directory"));
    // Both the in-memory and the stored BASEDIR stay at the old folder.
    EXPECT_EQ(module.settings().Communication.BASEDIR, oldDir);
    EXPECT_EQ(Settings()
                  .store()
                  .readString(QStringLiteral("Communication"), QStringLiteral("BASEDIR"))
                  .value,
              oldDir);
    // The old connection still answers queries.
    EXPECT_NO_THROW(runSql(module.connection().db(), QStringLiteral("SELECT count(*) FROM TPLU")));
}

} // namespace
} // namespace zendra::catalogue

// The language file cannot keep a blank at the end of a line; a text that leads
// into a table name must not run into it.
TEST(DmText, KeepsTheBlankBeforeWhatFollows) {
    zendra::localisation::TLanguageConvertor language;
    // The dm section holds entries R5 and R6 with CR LF line ends, and R5's text ends without a
    // blank.
    language.LoadLanguageData("@dm\r\nR5 Упаковка таблицы\r\nR6 Ошибка\r\n");
    // The fallback's trailing blank is kept after the translated text, so "TPLU" follows after one
    // blank.
    EXPECT_EQ(zendra::catalogue::dmText(language, 5, "Packing table ") + QStringLiteral("TPLU"),
              QString::fromUtf8("Упаковка таблицы TPLU"));
    // A fallback without a trailing blank adds none to the translation.
    EXPECT_EQ(zendra::catalogue::dmText(language, 6, "Error"), QString::fromUtf8("Ошибка"));
    // There is no R7 entry, so the fallback comes back unchanged, trailing blank included.
    EXPECT_EQ(zendra::catalogue::dmText(language, 7, "Packing table "),
              QStringLiteral("Packing table "));
}

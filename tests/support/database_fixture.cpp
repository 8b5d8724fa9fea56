// Scratch databases on both engines for tests; see database_fixture.h.
#include "support/database_fixture.h"

#include "catalogue/schema_check.h"
#include "catalogue/settings.h"
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrl>

#include <chrono>
#include <thread>

namespace zendra::test {

using catalogue::Engine;

// Empty means no server is configured: PostgreSQL variants are skipped in SetUp and a PostgreSQL
// ScratchDatabase reports this as its error.
QString testPostgresUrl() {
    return QString::fromLocal8Bit(qgetenv("ZENDRA_TEST_PG_URL")).trimmed();
}

// Gives parameterised instances readable suffixes; any engine other than SQLite is named
// PostgreSQL.
std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

namespace {
// Runs one statement on a short-lived connection to the server's admin database.
QString runOnServer(const QString& serverUrl, const QString& statement) {
    // Returns the error text, or an empty string on success, so callers test it with isEmpty();
    // the connection lives only for this one statement.
    QString error;
    const auto location = catalogue::DatabaseLocation::fromUrl(serverUrl, &error);
    if (!location)
        return error;
    const catalogue::Database server(*location);
    const auto connection = server.connect(&error);
    if (!connection)
        return error;
    try {
        catalogue::runSql(connection->db(), statement);
    } catch (const catalogue::DatabaseError& e) {
        return e.message();
    }
    return QString();
}
} // namespace

ScratchDatabase::ScratchDatabase(Engine engine) {
    if (engine == Engine::SQLite) {
        // A failed temporary folder only records the error; the location is still set, and ok()
        // reports false.
        if (!dir_.isValid())
            error_ = QStringLiteral("no temporary folder");
        location_ = catalogue::DatabaseLocation::sqliteIn(dir_.path());
        return;
    }
    const QString server = testPostgresUrl();
    if (server.isEmpty()) {
        error_ = QStringLiteral("ZENDRA_TEST_PG_URL is not set");
        return;
    }
    // Only digits go into the name, so the statement is built from our own text.
    pgName_ = QStringLiteral("zendra_t%1_%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QRandomGenerator::global()->generate());
    // The statement runs on the database named in the server URL, since the new database does not
    // exist yet to connect to.
    error_ = runOnServer(server, QStringLiteral("CREATE DATABASE %1").arg(pgName_));
    // Clearing the name on failure keeps the destructor from trying to drop a database that was
    // never created.
    if (!error_.isEmpty()) {
        pgName_.clear();
        return;
    }
    // The new URL is the server URL with its path replaced, e.g. a URL ending in /postgres becomes
    // one ending in /zendra_t1234_5678.
    QUrl url(server);
    url.setPath(QLatin1Char('/') + pgName_);
    url_ = url.toString();
    location_ = *catalogue::DatabaseLocation::fromUrl(url_, &error_);
}

ScratchDatabase::~ScratchDatabase() {
    // FORCE lets the drop go through even while other connections to the scratch database are
    // still open.
    if (!pgName_.isEmpty())
        runOnServer(testPostgresUrl(),
                    QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
}

DatabaseTest::DatabaseTest() = default;
DatabaseTest::~DatabaseTest() = default;

void DatabaseTest::SetUp() {
    // Skips before anything is created, so TearDown has only empty members to reset.
    if (engine() == Engine::PostgreSQL && testPostgresUrl().isEmpty())
        GTEST_SKIP() << "PostgreSQL variant skipped: set ZENDRA_TEST_PG_URL "
                        "(e.g. postgresql://postgres@127.0.0.1:54329/postgres)";
    // The private XDG home must exist first: the SQLite settings written below go into it, and the
    // scratch database lives under it.
    environment_ = std::make_unique<TestEnvironment>();
    scratch_ = std::make_unique<ScratchDatabase>(engine());
    ASSERT_TRUE(scratch_->ok()) << scratch_->error().toStdString();
    if (engine() == Engine::SQLite) {
        catalogue::Settings settings;
        settings.WriteDefaultSettings();
        // This BASEDIR is how the data module and zendra-cli find the SQLite file, since no
        // database URL is given for SQLite.
        settings.Communication.BASEDIR = scratch_->directory();
        ASSERT_TRUE(settings.SaveBASEDIR());
    }
    database_.emplace(scratch_->location());
    QString error;
    connection_ = database_->connect(&error);
    ASSERT_TRUE(connection_) << error.toStdString();
    if (wantsSchema()) {
        const localisation::TLanguageConvertor texts;
        // Creates the catalogue schema in the empty database; on failure both the summary and the
        // details of the failure go into the assertion message.
        catalogue::SchemaCheck check(*connection_, texts, 0);
        ASSERT_TRUE(check.run()) << check.failure()->summary.toStdString() << "\n"
                                 << check.failure()->details.toStdString();
    }
}

void DatabaseTest::TearDown() {
    // Resets in reverse order of creation: the data module and connection go before the Database,
    // the scratch database is dropped after those, and the environment is restored last.
    dm_.reset();
    connection_.reset();
    database_.reset();
    scratch_.reset();
    environment_.reset();
}

// On error this records a non-fatal failure and returns an empty query, so the test body goes on
// running.
QSqlQuery DatabaseTest::sql(const QString& statement, const QVariantList& params) {
    try {
        return catalogue::runSql(connection_->db(), statement, params);
    } catch (const catalogue::DatabaseError& e) {
        ADD_FAILURE() << statement.toStdString() << ": " << e.message().toStdString();
    }
    return QSqlQuery();
}

catalogue::TDM1& DatabaseTest::dm() {
    // Created on first use; the URL is empty for SQLite, where the module relies on BASEDIR
    // instead.
    if (!dm_) {
        catalogue::TDM1Options options;
        options.databaseUrl = scratch_->url();
        dm_ = std::make_unique<catalogue::TDM1>(texts_, errors_, options);
    }
    return *dm_;
}

catalogue::TDM1& DatabaseTest::recreateDm() {
    dm_.reset();
    return dm();
}

void DatabaseTest::dropDm() {
    dm_.reset();
}

int DatabaseTest::backendPid(const catalogue::Connection& connection) {
    // Gives 0 when the query returns no row.
    QSqlQuery query = catalogue::runSql(connection.db(), QStringLiteral("select pg_backend_pid()"));
    return query.next() ? query.value(0).toInt() : 0;
}

bool DatabaseTest::waitsForLock(int pid) {
    QString error;
    const auto watcher = database().connect(&error);
    // Polls up to 3000 times at 10 ms, about 30 s in all; when the watcher cannot connect, the
    // loop never runs and the result is false.
    for (int i = 0; watcher && i < 3000; ++i) {
        QSqlQuery query = catalogue::runSql(
            watcher->db(),
            QStringLiteral("select count(*) from pg_stat_activity where pid = ? and "
                           "wait_event_type = 'Lock'"),
            {pid});
        // The count is 1 only while that backend is waiting on a lock.
        if (query.next() && query.value(0).toInt() == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string DatabaseTest::reportsText() const {
    std::string text;
    // One "summary | details" line per report, in the order the sink keeps them.
    for (const platform::ErrorReport& report : errors_.reports())
        text += (report.summary + QStringLiteral(" | ") + report.details).toStdString() + "\n";
    return text;
}

} // namespace zendra::test

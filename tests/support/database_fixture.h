// Databases for tests on both engines.
//
// `ScratchDatabase` is one fresh, empty database: an SQLite file in a temporary
// folder, or a new PostgreSQL database created on the server named by the
// environment variable ZENDRA_TEST_PG_URL and dropped again afterwards.
//
// `DatabaseTest` is a parameterised fixture that runs each test body once per
// engine, with a private XDG home (TestEnvironment), the scratch database and, by
// default, the catalogue schema created in it. The PostgreSQL variant is skipped
// when ZENDRA_TEST_PG_URL is unset. Use:
//
//     class MyTest : public zendra::test::DatabaseTest {};
//     TEST_P(MyTest, Something) { auto db = connection().db(); ... }
//     ZENDRA_ON_BOTH_ENGINES(MyTest);
#pragma once

#include "catalogue/database.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"
#include "support/environment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::test {

// The PostgreSQL server for tests, or empty when none is configured.
QString testPostgresUrl();
std::string engineName(const ::testing::TestParamInfo<catalogue::Engine>& info);

class ScratchDatabase {
public:
    // Creates the database; on failure `error()` says why and `ok()` is false.
    explicit ScratchDatabase(catalogue::Engine engine);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    catalogue::Engine engine() const { return location_.engine; }
    const catalogue::DatabaseLocation& location() const { return location_; }
    // SQLite: the folder holding the file (use it as BASEDIR).
    QString directory() const { return dir_.path(); }
    // PostgreSQL: the URL of the new database; SQLite: empty.
    QString url() const { return url_; }

private:
    QTemporaryDir dir_;
    catalogue::DatabaseLocation location_;
    QString url_;
    QString pgName_;
    QString error_;
};

class DatabaseTest : public ::testing::TestWithParam<catalogue::Engine> {
protected:
    DatabaseTest();
    ~DatabaseTest() override;
    void SetUp() override;
    void TearDown() override;

    // Override to start with an empty database.
    virtual bool wantsSchema() const { return true; }

    catalogue::Engine engine() const { return GetParam(); }
    TestEnvironment& environment() { return *environment_; }
    ScratchDatabase& scratch() { return *scratch_; }
    const catalogue::Database& database() const { return *database_; }
    // This thread's connection to the scratch database.
    catalogue::Connection& connection() { return *connection_; }
    // Runs SQL on the fixture's connection; fails the test on error. A returned
    // query that is still being read keeps an SQLite read snapshot open, so let it
    // go (or finish()) before looking at what another connection wrote.
    QSqlQuery sql(const QString& statement, const QVariantList& params = {});

    // A data module on the scratch database, created on first use: BASEDIR of the
    // private settings file points at the SQLite folder, the PostgreSQL URL is
    // given as the run's database. Its reports go to errors().
    catalogue::TDM1& dm();
    // Drops the data module and creates it again (runs the start-up check again).
    catalogue::TDM1& recreateDm();
    void dropDm();
    platform::CollectingErrorSink& errors() { return errors_; }
    const localisation::TLanguageConvertor& texts() const { return texts_; }
    // Every report collected so far, one "summary | details" line each.
    std::string reportsText() const;

    // PostgreSQL: the server process of a connection, and whether it waits for a
    // lock, waiting up to 30 s for it to begin waiting (asked on a connection of
    // its own: a transaction sees the activity view as it was when it began).
    static int backendPid(const catalogue::Connection& connection);
    bool waitsForLock(int pid);

private:
    std::unique_ptr<TestEnvironment> environment_;
    std::unique_ptr<ScratchDatabase> scratch_;
    std::optional<catalogue::Database> database_;
    std::unique_ptr<catalogue::Connection> connection_;
    localisation::TLanguageConvertor texts_;
    platform::CollectingErrorSink errors_;
    std::unique_ptr<catalogue::TDM1> dm_;
};

} // namespace zendra::test

#define ZENDRA_ON_BOTH_ENGINES(Suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                       \
                             ::testing::Values(zendra::catalogue::Engine::SQLite,                  \
                                               zendra::catalogue::Engine::PostgreSQL),             \
                             zendra::test::engineName)

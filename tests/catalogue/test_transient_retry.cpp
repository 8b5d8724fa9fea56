// Transactions that lost a race with another connection run again: which
// errors count as a lost race, how often a body runs, and on the PostgreSQL
// test server a real deadlock between two connections and an import step whose
// row another connection changed under it.
#include "catalogue/database.h"
#include "catalogue/transient_retry.h"

#include "support/database_fixture.h"
#include "support/import_harness.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zendra;
using catalogue::DatabaseError;
using catalogue::RetryPolicy;
using catalogue::retryTransient;

namespace {

RetryPolicy quick() {
    RetryPolicy policy;
    policy.firstPause = std::chrono::milliseconds(1);
    return policy;
}

TEST(TransientRetry, ALostRaceRunsAgainUpToTheLimitOtherErrorsOnce) {
    const struct {
        const char* state;
        int failures; // the body fails this often, then succeeds
        int runs;     // expected runs
        bool succeeds;
    } cases[] = {
        {"40001", 1, 2, true},  // serialization failure, then fine
        {"40P01", 2, 3, true},  // deadlock twice, the third run is the last allowed
        {"40P01", 3, 3, false}, // still losing: the error stands
        {"23505", 1, 1, false}, // a refused row is not a race
        {"", 1, 1, false},      // no state (SQLite, driver errors)
    };
    for (const auto& c : cases) {
        int runs = 0;
        bool succeeded = false;
        try {
            succeeded = retryTransient(
                [&] {
                    if (++runs <= c.failures)
                        throw DatabaseError(QStringLiteral("lost"), QString::fromLatin1(c.state));
                    return true;
                },
                quick());
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.sqlState(), QString::fromLatin1(c.state));
        }
        EXPECT_EQ(runs, c.runs) << c.state << " x" << c.failures;
        EXPECT_EQ(succeeded, c.succeeds) << c.state << " x" << c.failures;
    }
}

// Only the PostgreSQL server has races between connections to lose.
class RaceOnServer : public test::DatabaseTest {};

TEST_P(RaceOnServer, DeadlockVictimRunsAgainAndCommits) {
    sql("create table race (id integer primary key, v integer)");
    sql("insert into race values (1, 0), (2, 0)");
    // This connection waits long before it looks for a deadlock, so the other
    // one finds it and gives way.
    sql("set deadlock_timeout = '60s'");
    sql("begin");
    sql("update race set v = 10 where id = 1");

    std::atomic<int> pid{0};
    std::atomic<int> runs{0};
    QString failure;
    std::thread other([&] {
        QString error;
        const auto connection = database().connect(&error);
        if (!connection) {
            failure = error;
            pid = -1;
            return;
        }
        catalogue::runSql(connection->db(), QStringLiteral("set deadlock_timeout = '1s'"));
        pid = backendPid(*connection);
        try {
            retryTransient([&] {
                ++runs;
                catalogue::Transaction transaction(*connection);
                catalogue::runSql(connection->db(),
                                  QStringLiteral("update race set v = 20 where id = 2"));
                catalogue::runSql(connection->db(),
                                  QStringLiteral("update race set v = 20 where id = 1"));
                transaction.commit();
            });
        } catch (const DatabaseError& error) {
            failure = error.sqlState() + QLatin1Char(' ') + error.message();
        }
    });
    while (pid == 0)
        std::this_thread::yield();
    const bool waiting = pid > 0 && waitsForLock(pid);
    if (waiting)
        sql("update race set v = 10 where id = 2"); // closes the cycle
    sql("commit");
    other.join();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(runs, 2);
    QSqlQuery rows = sql("select id, v from race order by id");
    for (int id : {1, 2}) {
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(1).toInt(), 20) << "the retried transaction committed last: " << id;
    }
}

TEST_P(RaceOnServer, ImportStepWhoseRowChangedUnderItRunsAgain) {
    // More PLUs than the file brings, so the step keeps its indexes and its
    // first statement is a read that fixes its snapshot.
    for (int plu = 1; plu <= 5; ++plu)
        sql("INSERT INTO TPLU (PLUNUMBER, ARTNR, UNITPRICE, EANDATA, WGRP, GOODSTYPE, PriceBase, "
            "SELLDATE, PLUTARE, COMMODITY1, DEP, BAR_TYPE) VALUES (?, ?, 1, '2300001', 1, 0, 0, "
            "0, 0, 'Milk', 1, 0)",
            {plu, QStringLiteral("A%1").arg(plu)});
    sql("begin");
    sql("update TPLU set UNITPRICE = 9 where PLUNUMBER = 2");

    std::atomic<int> pid{0};
    std::atomic<bool> imported{false};
    std::string described;
    std::vector<std::uint32_t> codes;
    const QString root = environment().root();
    std::thread import([&] {
        QString error;
        const auto connection = database().connect(&error);
        if (!connection) {
            pid = -1;
            return;
        }
        // Repeatable read: a row another transaction changed and committed since
        // this one's snapshot cannot be written (serialization failure).
        catalogue::runSql(connection->db(), QStringLiteral("set default_transaction_isolation "
                                                           "= 'repeatable read'"));
        test::ImportHarness harness(*connection, root);
        harness.drop("a.txt", "A,1,1,1,1,0,0,3,0,0,One\nA,1,2,1,1,0,0,4,0,0,Two\n");
        pid = backendPid(*connection);
        imported = harness.run();
        described = harness.describe();
        codes = harness.sink.importCodes();
    });
    while (pid == 0)
        std::this_thread::yield();
    const bool waiting = pid > 0 && waitsForLock(pid);
    sql("commit");
    import.join();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(imported) << described;
    // The run that lost the race took its "writing PLU failed" back with it.
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{30, 31})) << described;
    QSqlQuery prices =
        sql("select UNITPRICE from TPLU where PLUNUMBER in (1, 2) order by PLUNUMBER");
    for (double price : {3.0, 4.0}) {
        ASSERT_TRUE(prices.next());
        EXPECT_DOUBLE_EQ(prices.value(0).toDouble(), price);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RaceOnServer, ::testing::Values(catalogue::Engine::PostgreSQL),
                         test::engineName);

} // namespace

// The sales data store: report merging, running-total differences, sales,
// operator sessions, the staging tables and the purge of old sales, and a
// download beside another process writing to the same database.
#include "catalogue/catalogue_ops_fixture.h"

#include "catalogue/sales/sales_store.h"
#include "catalogue/sales/session_times.h"
#include "support/cli_runner.h"

#include <QSqlRecord>

using namespace zendra::catalogue;
using zendra::platform::Fixed4;

namespace zendra::test {
namespace {

TEST(SessionTimes, ClosingTimesAndTheOpenMark) {
    // The expected closing is the last second of the minute before the log-in. Seconds are
    // dropped, one second is taken off and milliseconds are kept, so 10:00:30.250 gives
    // 09:59:59.250. A log-in at midnight closes on the day before.
    const QDate day(2026, 3, 10);
    struct Case {
        QTime login;
        QDateTime closing;
    } cases[] = {
        {QTime(10, 15, 0), QDateTime(day, QTime(10, 14, 59))},
        {QTime(10, 0, 0), QDateTime(day, QTime(9, 59, 59))},
        {QTime(10, 0, 30, 250), QDateTime(day, QTime(9, 59, 59, 250))},
        {QTime(0, 0, 0), QDateTime(day.addDays(-1), QTime(23, 59, 59))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(closingTimeBefore(QDateTime(day, c.login)), c.closing)
            << c.login.toString().toStdString();
    // lastSecondOfMinute sets the seconds to 59 and keeps the date, hour and minute.
    EXPECT_EQ(lastSecondOfMinute(QDateTime(day, QTime(8, 7, 0))), QDateTime(day, QTime(8, 7, 59)));
    EXPECT_TRUE(isOpenSessionMark(openSessionMark()));
    EXPECT_EQ(openSessionMark().toString(Qt::ISODate), QStringLiteral("9999-12-31T12:00:00"));
}

class SalesStoreTest : public CatalogueOpsTest {
protected:
    // The store is built on the base fixture's context, so it is not created when the base set-up
    // failed or skipped the test.
    void SetUp() override {
        CatalogueOpsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        store_ = std::make_unique<SalesStore>(ops().context);
    }
    // The store is destroyed before the base fixture tears down the context it was built on.
    void TearDown() override {
        store_.reset();
        CatalogueOpsTest::TearDown();
    }
    SalesStore& store() { return *store_; }

    // The count, weight and amount go into the first half of the record; the second half gets a
    // zero count and default values.
    static SalesReportRecord report(std::uint32_t plu, std::int64_t count, double weight = 0,
                                    double amount = 0) {
        return {plu, count, Fixed4::fromDouble(weight), Fixed4::fromDouble(amount), 0, {}, {}};
    }
    // Report rows of a device as "plu:quantity:auto@days-ago" in ID order.
    QStringList reportRows(int device) {
        QSqlQuery query = sql(QStringLiteral("select PLU, Quantity, AutoReport, RDate from Report "
                                             "where Scale=? order by ID"),
                              {device});
        QStringList rows;
        while (query.next())
            rows << QStringLiteral("%1:%2:%3@%4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toBool() ? QLatin1String("auto")
                                                     : QLatin1String("user"))
                        .arg(query.value(3).toDate().daysTo(QDate::currentDate()));
        return rows;
    }
    void addReportRow(int device, int plu, int quantity, bool autoReport, int daysAgo) {
        sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
                           "AutoReport) values (?, ?, ?, ?, 0, 0, ?)"),
            {QDate::currentDate().addDays(-daysAgo), device, plu, quantity, autoReport});
    }

private:
    std::unique_ptr<SalesStore> store_;
};

TEST_P(SalesStoreTest, UserRequestedRowIsReplacedAutomaticRowsAccumulate) {
    // These two rows show whether the earlier user row of the same device and PLU is replaced, and
    // whether other devices are left alone.
    addReportRow(1, 10, 5, false, 3); // an earlier user-requested download
    addReportRow(2, 10, 9, false, 3); // another device keeps its row
    ASSERT_TRUE(store().StoreSalesReport(1, report(10, 6), false));
    // The earlier row for device 1, PLU 10 (5 units, 3 days ago) is gone, and the new row is dated
    // today.
    EXPECT_EQ(reportRows(1), (QStringList{"10:6:user@0"}));

    ASSERT_TRUE(store().StoreSalesReport(1, report(10, 2), true));
    ASSERT_TRUE(store().StoreSalesReport(1, report(10, 3), true));
    ASSERT_TRUE(store().StoreSalesReport(1, report(11, 1), false));
    ASSERT_TRUE(store().StoreSalesReport(1, report(10, 8), false));
    // Automatic rows pile up. A user-requested report removes the earlier user row for the same
    // PLU and appends a new one: the 10:6 row is gone and 10:8 comes last in ID order.
    EXPECT_EQ(reportRows(1),
              (QStringList{"10:2:auto@0", "10:3:auto@0", "11:1:user@0", "10:8:user@0"}));
    EXPECT_EQ(reportRows(2), (QStringList{"10:9:user@3"}));
}

TEST_P(SalesStoreTest, HalvesAreSummedAsFixedPointValues) {
    // The record's fields are PLU, count, weight and amount, then a second count, weight and
    // amount. Fixed4 raw values count ten-thousandths.
    const SalesReportRecord record{42,
                                   3,
                                   Fixed4::fromRaw(12500),
                                   Fixed4::fromRaw(10001),
                                   4,
                                   Fixed4::fromRaw(5000),
                                   Fixed4::fromRaw(20000)};
    ASSERT_TRUE(store().StoreSalesReport(7, record, false));
    QSqlQuery row = sql(QStringLiteral("select Quantity, Weight, Price from Report"));
    ASSERT_TRUE(row.next());
    // Worked sums: 3 + 4 = 7 units; weight 12500 + 5000 = 17500 raw, which is 1.75; price 10001 +
    // 20000 = 30001 raw, which is 3.0001. Adding raw values keeps the last digit that double
    // arithmetic could lose.
    EXPECT_EQ(row.value(0).toInt(), 7);
    EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 1.75);
    EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 3.0001);
}

TEST_P(SalesStoreTest, DifferenceAgainstAutomaticRowsSinceStartReportDate) {
    settings().Communication.StartReportDate = QDateTime(QDate::currentDate().addDays(-5), QTime());
    const auto totals = [](std::int64_t count, double weight) {
        return RunningTotalsRecord{10, count, Fixed4::fromDouble(weight), Fixed4::fromDouble(1)};
    };
    // No automatic rows: the running totals are stored as they are.
    ASSERT_TRUE(store().StoreSalesReportDifference(4, totals(10, 2.5), false));
    EXPECT_EQ(reportRows(4), (QStringList{"10:10:user@0"}));

    sql(QStringLiteral("delete from Report"));
    addReportRow(4, 10, 7, true, 2);
    addReportRow(4, 10, 100, true, 9); // before StartReportDate
    addReportRow(4, 11, 50, true, 1);  // another PLU
    addReportRow(5, 10, 50, true, 1);  // another device
    // The automatic rows counted are those for device 4 and PLU 10 dated on or after
    // StartReportDate, here only the 7. The stored difference is 10 - 7 = 3.
    ASSERT_TRUE(store().StoreSalesReportDifference(4, totals(10, 0), true));
    // The automatic rows now add up to 7 + 3 = 10, so a running total of 2 is stored as 2 - 10 =
    // -8. A negative row records the device's reset.
    ASSERT_TRUE(store().StoreSalesReportDifference(4, totals(2, 0), true)); // device was reset
    QSqlQuery rows =
        sql(QStringLiteral(
                "select Quantity from Report where Scale=4 and PLU=10 and RDate=? order by ID"),
            {QDate::currentDate()});
    QList<int> quantities;
    while (rows.next())
        quantities << rows.value(0).toInt();
    EXPECT_EQ(quantities, (QList<int>{3, -8}));
}

TEST_P(SalesStoreTest, OutOfRangeValuesFailWithoutTouchingStoredRows) {
    addReportRow(1, 10, 5, false, 1);
    // A PLU of 3000000000 does not fit a signed 32-bit column.
    EXPECT_FALSE(store().StoreSalesReport(1, report(3000000000u, 1), false));
    // 2147483647 plus the second count of 1 overflows a signed 32-bit quantity.
    SalesReportRecord tooMany = report(10, 2147483647);
    tooMany.count2 = 1;
    EXPECT_FALSE(store().StoreSalesReport(1, tooMany, false));
    EXPECT_FALSE(store().StoreSalesReportDifference(1, {10, 2147483648LL, {}, {}}, false));
    // The user row for PLU 10 would be replaced by a user-requested report, so it still being here
    // shows each failure happens before any row is removed.
    EXPECT_EQ(reportRows(1), (QStringList{"10:5:user@1"}));
}

TEST_P(SalesStoreTest, SalesAreAppendedOneRowEach) {
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 30, 0));
    // The sale's fields are PLU, weight, quantity, total price and time. 65535 is the largest
    // quantity a uint16 can hold.
    const SaleTransaction sale{123456, Fixed4::fromRaw(12500), 65535, Fixed4::fromRaw(99990), when};
    ASSERT_TRUE(store().StoreTransaction(3, sale));
    ASSERT_TRUE(store().StoreTransaction(3, sale));
    ASSERT_TRUE(store().StoreTransactions(4, {sale, sale, sale}));
    EXPECT_EQ(count(QStringLiteral("PLUTotal"), QStringLiteral("ScaleID=3")), 2);
    EXPECT_EQ(count(QStringLiteral("PLUTotal"), QStringLiteral("ScaleID=4")), 3);
    QSqlQuery row = sql(QStringLiteral(
        "select TRANS_PLU, TRANS_WT, TRANS_QTY, TRANS_TP, LogDateTime from PLUTotal"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 123456);
    // Raw 12500 reads as 1.25, and raw 99990 reads back as 9.999.
    EXPECT_DOUBLE_EQ(row.value(1).toDouble(), 1.25);
    EXPECT_EQ(row.value(2).toInt(), 65535);
    EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 9.999);
    EXPECT_EQ(row.value(4).toDateTime(), when);

    // The second sale's PLU is out of range. The whole call fails, and the first sale of the same
    // call is not kept either.
    EXPECT_FALSE(store().StoreTransactions(4, {sale, {3000000000u, {}, 1, {}, when}}));
    EXPECT_EQ(count(QStringLiteral("PLUTotal")), 5) << "a failed batch stores nothing";
}

TEST_P(SalesStoreTest, BatchCommitsEverythingAtOnceAndKeepsOperationsWhole) {
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 30, 0));
    const SaleTransaction sale{7, Fixed4::fromRaw(10000), 1, Fixed4::fromRaw(20000), when};
    {
        SalesBatch batch(store());
        ASSERT_TRUE(batch.isOpen());
        // While a SalesBatch is open, BeginBatch refuses a second batch.
        EXPECT_FALSE(store().BeginBatch()) << "one batch at a time";
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(store().StoreTransaction(2, sale));
        ASSERT_TRUE(store().StoreSalesReport(2, report(10, 4), false));
        // A failing operation inside the batch leaves nothing and the batch goes on.
        EXPECT_FALSE(store().StoreTransactions(2, {sale, {3000000000u, {}, 1, {}, when}}));
        ASSERT_TRUE(store().StoreOperatorEvent(2, {5, when, OperatorEvent::kLogIn}));
        ASSERT_TRUE(batch.commit());
    }
    EXPECT_EQ(count(QStringLiteral("PLUTotal")), 100);
    EXPECT_EQ(reportRows(2), (QStringList{"10:4:user@0"}));
    EXPECT_EQ(count(QStringLiteral("ClerkLog")), 1);
    {
        // This batch is destroyed without commit, which rolls back both the sale and the clearing
        // of the staging tables.
        SalesBatch batch(store());
        ASSERT_TRUE(store().StoreTransaction(2, sale));
        ASSERT_TRUE(store().ClearStagingTables());
    } // not committed: rolled back
    EXPECT_EQ(count(QStringLiteral("PLUTotal")), 100);
    EXPECT_FALSE(store().batchOpen());
}

// The end of a download makes its rows durable without touching the database
// files behind SQLite's back (a second descriptor, closed again, would drop
// this process's locks on them): another process that writes and closes while
// this one holds the database open then leaves every row of both in place.
TEST_P(SalesStoreTest, AnotherProcessWritesWhileADownloadingOneHoldsTheDatabase) {
    QStringList database;
    // With PostgreSQL the other process is given the scratch database's URL. With SQLite its
    // base-directory setting points at the scratch directory, so both processes open the same
    // database file.
    if (engine() == Engine::PostgreSQL)
        database = {QStringLiteral("--database"), scratch().url()};
    else
        ASSERT_EQ(
            runCli({"settings", "set", "Communication/BASEDIR", scratch().directory()}).exitCode,
            0);
    // Each call runs the command-line tool as a separate process, fails the test on a non-zero
    // exit code and returns its standard output.
    const auto other = [&](const QStringList& args) {
        const CliResult result = runCli(database + args);
        EXPECT_EQ(result.exitCode, 0)
            << args.join(' ').toStdString() << ": " << result.err.toStdString();
        return result.out;
    };
    {
        // The other process's writes come after a committed batch and between plain stores, so
        // durability is checked in both modes.
        SalesBatch batch(store());
        ASSERT_TRUE(store().StoreSalesReport(1, report(10, 2), false));
        ASSERT_TRUE(batch.commit());
    }
    other({"dept", "add", "Bakery"});
    ASSERT_TRUE(store().StoreSalesReport(2, report(20, 3), false));
    other({"dept", "add", "Dairy"});

    QStringList listed;
    // Columns one to three of each listed line are compared, and the other process must see both
    // reports.
    for (const QString& line : other({"sales", "list"}).split(QLatin1Char('\n')))
        listed << line.section(QLatin1Char('\t'), 1, 3);
    EXPECT_EQ(listed, (QStringList{"1\t10\t2", "2\t20\t3"}));
    EXPECT_EQ(reportRows(1), (QStringList{"10:2:user@0"}));
    EXPECT_EQ(reportRows(2), (QStringList{"20:3:user@0"}));
    EXPECT_EQ(count(QStringLiteral("TDEPART"), QStringLiteral("DEPARTNAME in ('Bakery', 'Dairy')")),
              2);
    if (engine() == Engine::SQLite) {
        // On SQLite the file itself must still pass SQLite's integrity check after both processes
        // have written to it.
        EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
}

TEST_P(SalesStoreTest, ARefusedSaleInABatchLeavesEveryOtherOperation) {
    // The database itself refuses PLU 13 (as it would a value it cannot hold).
    if (engine() == Engine::SQLite)
        sql(QStringLiteral("CREATE TRIGGER refuse13 BEFORE INSERT ON PLUTotal "
                           "WHEN NEW.TRANS_PLU = 13 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    else
        sql(QStringLiteral("ALTER TABLE PLUTotal ADD CONSTRAINT refuse13 CHECK (TRANS_PLU <> 13)"));
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 30, 0));
    // Every sale in this test is the same except for its PLU.
    const auto sale = [&](std::uint32_t plu) {
        return SaleTransaction{plu, Fixed4::fromRaw(10000), 1, Fixed4::fromRaw(20000), when};
    };
    {
        SalesBatch batch(store());
        ASSERT_TRUE(store().StoreOperatorEvent(2, {5, when, OperatorEvent::kLogIn}));
        // Refused sales early, late and right after another operation, in a
        // batch longer than a piece.
        for (int i = 0; i < kBatchPieceOperations + 300; ++i) {
            // Index 3 is early in the batch, 299 and 301 fall just before and just after the
            // report stored at 300, and 700 is later on. The loop runs 300 operations past
            // kBatchPieceOperations, so the batch spans more than one piece.
            const bool refused = i == 3 || i == 299 || i == 301 || i == 700;
            if (i == 300) {
                ASSERT_TRUE(store().StoreSalesReport(2, report(10, 4), false));
            }
            // A refused sale returns false and every other sale returns true; the batch is not
            // abandoned.
            EXPECT_EQ(store().StoreTransaction(2, sale(refused ? 13 : 100 + i)), !refused) << i;
        }
        ASSERT_TRUE(batch.commit());
    }
    // Four sales were refused, so the count is four fewer than the loop's iterations, and the
    // log-in and report stored around them are kept.
    EXPECT_EQ(count(QStringLiteral("PLUTotal")), kBatchPieceOperations + 300 - 4);
    EXPECT_EQ(count(QStringLiteral("PLUTotal"), QStringLiteral("TRANS_PLU=13")), 0);
    EXPECT_EQ(count(QStringLiteral("ClerkLog")), 1);
    EXPECT_EQ(reportRows(2), (QStringList{"10:4:user@0"}));
}

// Sales handed over together (a download's piece) are stored up to the first
// one refused, whether it is refused by the database or is out of range, in a
// batch and on their own; each stored sale reads back as a single one does.
TEST_P(SalesStoreTest, SalesHandedOverTogetherStopAtTheFirstRefusedOne) {
    if (engine() == Engine::SQLite)
        sql(QStringLiteral("CREATE TRIGGER refuse13 BEFORE INSERT ON PLUTotal "
                           "WHEN NEW.TRANS_PLU = 13 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    else
        sql(QStringLiteral("ALTER TABLE PLUTotal ADD CONSTRAINT refuse13 CHECK (TRANS_PLU <> 13)"));
    const QDateTime when(QDate(2026, 5, 4), QTime(13, 30, 7, 125));
    // Sales alternate between devices 2 and 3. The PLU is 100 + i, except at refusedAt. Weight and
    // time grow with i, and quantity cycles through 1 to 3.
    const auto sales = [&](int length, int refusedAt, std::uint32_t refusedPlu) {
        std::vector<DeviceSale> list;
        for (int i = 0; i < length; ++i)
            list.push_back(
                {2 + i % 2,
                 {i == refusedAt ? refusedPlu : std::uint32_t(100 + i), Fixed4::fromRaw(1250 + i),
                  std::uint16_t(1 + i % 3), Fixed4::fromRaw(99990), when.addSecs(i)}});
        return list;
    };
    struct Case {
        const char* name;
        std::vector<DeviceSale> sales;
        bool inBatch;
        // stored is the count StoreSales must return, which is the index of the first refused
        // sale, or the full length when none is refused.
        std::size_t stored;
    } cases[] = {
        {"none refused", sales(kBatchPieceOperations, -1, 0), true, kBatchPieceOperations},
        {"refused first", sales(5, 0, 13), true, 0},
        {"refused late in a long piece", sales(kBatchPieceOperations, 420, 13), true, 420},
        {"refused last, outside a batch", sales(4, 3, 13), false, 3},
        {"out of range", sales(6, 2, 3000000000u), true, 2},
    };
    for (const Case& c : cases) {
        // Both tables are emptied before each case, so counts belong to that case alone.
        sql(QStringLiteral("delete from PLUTotal"));
        sql(QStringLiteral("delete from ClerkLog"));
        {
            std::optional<SalesBatch> batch;
            if (c.inBatch) {
                batch.emplace(store());
                // Log-ins before and after StoreSales in the batch show that a refused sale does
                // not undo the batch's other operations: two ClerkLog rows are expected.
                ASSERT_TRUE(store().StoreOperatorEvent(2, {5, when, OperatorEvent::kLogIn}));
            }
            EXPECT_EQ(store().StoreSales(c.sales), c.stored) << c.name;
            if (batch) {
                ASSERT_TRUE(store().StoreOperatorEvent(3, {6, when, OperatorEvent::kLogIn}));
                ASSERT_TRUE(batch->commit()) << c.name;
            }
        }
        EXPECT_EQ(count(QStringLiteral("PLUTotal")), int(c.stored)) << c.name;
        // No PLU at or above 100 + stored may exist. When the sale at 420 is refused, nothing from
        // 520 up is stored, so no sale after the refused one slipped in.
        EXPECT_EQ(count(QStringLiteral("PLUTotal"),
                        QStringLiteral("TRANS_PLU >= %1").arg(100 + c.stored)),
                  0)
            << c.name << ": only the sales before the refused one";
        EXPECT_EQ(count(QStringLiteral("ClerkLog")), c.inBatch ? 2 : 0) << c.name;
    }

    // The same sale stored alone and together is the same row.
    sql(QStringLiteral("delete from PLUTotal"));
    // The raw weight 12501 and the 125 milliseconds in the time test that no precision is lost on
    // either path.
    const SaleTransaction sale{123456, Fixed4::fromRaw(12501), 65535, Fixed4::fromRaw(99990), when};
    ASSERT_TRUE(store().StoreTransaction(3, sale));
    ASSERT_EQ(store().StoreSales({{4, sale}}), 1u);
    QSqlQuery rows = sql(QStringLiteral("select ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, TRANS_TP, "
                                        "LogDateTime from PLUTotal order by ScaleID"));
    ASSERT_TRUE(rows.next());
    const QSqlRecord alone = rows.record();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 4);
    // Every column except ScaleID must match between the sale stored alone on device 3 and the
    // same sale stored through StoreSales on device 4.
    for (int column = 1; column < alone.count(); ++column)
        EXPECT_EQ(rows.value(column), alone.value(column)) << alone.fieldName(column).toStdString();
    // The milliseconds of the sale time survive the round trip.
    EXPECT_EQ(rows.value(5).toDateTime(), when);
}

class OperatorSessionTest : public SalesStoreTest {
protected:
    static QDateTime at(int hour, int minute, int second = 0) {
        return QDateTime(QDate(2026, 3, 10), QTime(hour, minute, second));
    }
    // Both helpers store an event for the given clerk and time; they differ only in the event
    // code.
    bool login(int device, int clerk, const QDateTime& time) {
        return store().StoreOperatorEvent(device, {clerk, time, OperatorEvent::kLogIn});
    }
    bool logout(int device, int clerk, const QDateTime& time) {
        return store().StoreOperatorEvent(device, {clerk, time, 2});
    }
    // Sessions of a device as "clerk in-out[*]" ("open" for the mark, * = last clerk).
    QStringList sessions(int device) {
        // Rows are ordered by log-in time. The close time is shown as "open" while it holds the
        // open-session mark, and the last-clerk flag is shown as *.
        QSqlQuery query = sql(QStringLiteral("select ClerkID, LogINDateTime, LogOUTDateTime, "
                                             "LastClerk from ClerkLog where ScaleID=? order by "
                                             "LogINDateTime"),
                              {device});
        QStringList rows;
        while (query.next()) {
            const QDateTime out = query.value(2).toDateTime();
            rows << QStringLiteral("%1 %2-%3%4")
                        .arg(query.value(0).toInt())
                        .arg(query.value(1).toDateTime().toString(QStringLiteral("hh:mm:ss")))
                        .arg(isOpenSessionMark(out) ? QStringLiteral("open")
                                                    : out.toString(QStringLiteral("hh:mm:ss")))
                        .arg(query.value(3).toBool() ? QStringLiteral("*") : QString());
        }
        return rows;
    }
};

TEST_P(OperatorSessionTest, LoginsOpenSessionsAndCloseThePreviousOne) {
    ASSERT_TRUE(login(1, 7, at(9, 0)));
    EXPECT_EQ(sessions(1), (QStringList{"7 09:00:00-open*"}));

    // A new log-in closes the previous open session at the second before its own minute, 09:59:59,
    // and moves the last-clerk flag to the new row.
    ASSERT_TRUE(login(1, 8, at(10, 0)));
    EXPECT_EQ(sessions(1), (QStringList{"7 09:00:00-09:59:59", "8 10:00:00-open*"}));

    ASSERT_TRUE(logout(1, 8, at(10, 30)));
    // The log-out at 10:30 falls outside the log-in's minute. This log-in at the same time moves
    // the session's close back to 10:29:59, so the two sessions do not overlap.
    ASSERT_TRUE(login(1, 7, at(10, 30))); // at the very time the last session closed
    EXPECT_EQ(sessions(1),
              (QStringList{"7 09:00:00-09:59:59", "8 10:00:00-10:29:59", "7 10:30:00-open*"}));

    ASSERT_TRUE(logout(1, 7, at(11, 0)));
    ASSERT_TRUE(login(1, 8, at(12, 0))); // a closed session at another time stays
    // A log-out outside the log-in's minute closes at the log-out time itself (11:00:00), and a
    // later log-in leaves that close alone.
    EXPECT_EQ(sessions(1).mid(2), (QStringList{"7 10:30:00-11:00:00", "8 12:00:00-open*"}));
    EXPECT_TRUE(sessions(2).isEmpty());
}

TEST_P(OperatorSessionTest, LogoutRules) {
    EXPECT_TRUE(logout(1, 7, at(9, 0))) << "no last row: nothing stored, success";
    EXPECT_EQ(count(QStringLiteral("ClerkLog")), 0);

    ASSERT_TRUE(login(1, 7, at(9, 0)));
    // A log-out within the log-in's minute closes the session at the end of that minute, 09:00:59.
    ASSERT_TRUE(logout(1, 7, at(9, 0))); // in the minute of the log-in
    EXPECT_EQ(sessions(1), (QStringList{"7 09:00:00-09:00:59*"}));

    ASSERT_TRUE(logout(1, 7, at(9, 20))); // already closed
    EXPECT_EQ(sessions(1), (QStringList{"7 09:00:00-09:00:59*"}));

    ASSERT_TRUE(login(2, 5, at(9, 0)));
    // Clerk 6 is not the last clerk on device 2, so the session of clerk 5 stays open and loses
    // only its last-clerk flag. Device 1 is not touched.
    ASSERT_TRUE(logout(2, 6, at(9, 10))); // not the last operator: only the mark goes
    EXPECT_EQ(sessions(2), (QStringList{"5 09:00:00-open"}));
    EXPECT_EQ(sessions(1), (QStringList{"7 09:00:00-09:00:59*"}));
}

TEST_P(SalesStoreTest, StagingTablesAreClearedWhoeverStagedThem) {
    // The two tags differ in form, so rows are cleared whatever tmpid holds.
    for (const char* tag : {"vozod2026-03-10 10:00:00", "vozod other workstation"}) {
        sql(QStringLiteral("insert into tmpPLUTotal (tmpid, ScaleID) values (?, 1)"),
            {QLatin1String(tag)});
        sql(QStringLiteral("insert into tmpClerkLog (tmpid, ScaleID) values (?, 1)"),
            {QLatin1String(tag)});
    }
    ASSERT_TRUE(store().ClearStagingTables());
    EXPECT_EQ(count(QStringLiteral("tmpPLUTotal")) + count(QStringLiteral("tmpClerkLog")), 0);
}

TEST_P(SalesStoreTest, PurgeBoundaryIs93Days) {
    const QDateTime now(QDate(2026, 6, 1), QTime(10, 0));
    const auto addSale = [this](const QDateTime& time) {
        sql(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, LogDateTime) values (1, 1, "
                           "?)"),
            {time});
    };
    // The sale at 93 days and one minute is older than the limit; the sale at 92 days is within
    // it.
    addSale(now.addDays(-93).addSecs(-60)); // purged
    addSale(now.addDays(-92));              // kept
    // Each report row's PLU is its age in days, so the surviving PLU tells which ages were kept.
    for (int daysAgo : {94, 93, 92})
        sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, AutoReport) values "
                           "(?, 1, ?, 1, ?)"),
            {now.date().addDays(-daysAgo), daysAgo, false});
    sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime) values (1, 1, ?)"),
        {now.addYears(-3)});

    // At 10:00, the report dated 93 days ago (at midnight) is more than 93 days old and goes; the
    // 92-day row stays. The three-year-old ClerkLog row is not purged.
    store().PurgeOldSales(now);
    EXPECT_EQ(count(QStringLiteral("PLUTotal")), 1);
    EXPECT_EQ(value(QStringLiteral("select LogDateTime from PLUTotal")).toDateTime(),
              now.addDays(-92));
    EXPECT_EQ(value(QStringLiteral("select PLU from Report")).toInt(), 92);
    EXPECT_EQ(count(QStringLiteral("Report")), 1);
    EXPECT_EQ(count(QStringLiteral("ClerkLog")), 1);

    // Exactly at midnight the report row of 93 days ago is not yet older.
    sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, AutoReport) values "
                       "(?, 1, 93, 1, ?)"),
        {QDate(2026, 6, 1).addDays(-93), false});
    // The same purge run exactly at midnight keeps the row of 93 days ago, so the Report count
    // becomes 2.
    store().PurgeOldSales(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    EXPECT_EQ(count(QStringLiteral("Report")), 2);
    EXPECT_TRUE(errors().reports().empty());

    // With Report dropped, the purge reports a single error with this summary rather than failing
    // the test.
    sql(QStringLiteral("drop table Report"));
    store().PurgeOldSales(now);
    ASSERT_EQ(errors().reports().size(), 1u);
    EXPECT_EQ(errors().reports()[0].summary, QStringLiteral("Purging plutotal table"));
}

ZENDRA_ON_BOTH_ENGINES(SalesStoreTest);
ZENDRA_ON_BOTH_ENGINES(OperatorSessionTest);

} // namespace
} // namespace zendra::test

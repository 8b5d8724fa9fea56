// Records read from a scale stored through the catalogue's download sink, with
// a second connection at work meanwhile, on both engines: nothing keeps that
// connection from writing while the device is read, long reads are committed
// in pieces, and a refused record leaves the records before it stored and the
// device's read failed; a piece that lost a race with another workstation runs
// again.
#include "catalogue/sales/sales_store.h"
#include "catalogue/sales/session_times.h"
#include "scalelink/catalogue_record_source.h"
#include "scalelink/download_parsers.h"

#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <atomic>
#include <thread>

using namespace zendra;
using namespace zendra::scalelink;
using Result = DownloadSink::Result;

namespace {

constexpr int kSalesReportKind = 8;
constexpr int kTransactionKind = 23;
constexpr int kDevice = 5;

class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

// A BCD field of `digits` digits.
QByteArray bcd(qint64 value, int digits) {
    return QByteArray::fromHex(QByteArray::number(value).rightJustified(digits, '0'));
}

QByteArray saleRecord(int plu) {
    QByteArray bytes(kTransactionBytes, '\0');
    bytes.replace(6, 4, bcd(plu, 8));
    bytes.replace(14, 4, bcd(1250, 8));
    bytes.replace(18, 2, QByteArray::fromHex("0001"));
    bytes.replace(20, 4, bcd(399, 8));
    bytes.replace(24, 5, QByteArray::fromHex("1312260915"));
    return bytes;
}

QByteArray reportRecord(int plu, int count) {
    QByteArray bytes(kSalesReportBytes, '\0');
    bytes.replace(0, 4, bcd(plu, 8));
    bytes.replace(24, 2, bcd(count, 4));
    return bytes;
}

class DownloadSinkTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        test::DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        jobConnection = database().connect(&error);
        ASSERT_TRUE(jobConnection) << error.toStdString();
        sink = records.openDownloadSink(*jobConnection, false);
        ASSERT_TRUE(sink);
        // The other connection gives up quickly instead of after the usual wait.
        if (engine() == catalogue::Engine::SQLite)
            sql(QStringLiteral("PRAGMA busy_timeout = 300"));
        else
            sql(QStringLiteral("SET lock_timeout = '300ms'"));
    }
    void TearDown() override {
        sink.reset();
        jobConnection.reset();
        test::DatabaseTest::TearDown();
    }

    // Makes the database itself refuse rows of PLU 13 in `table`.
    void refusePlu13(const QString& table, const QString& column) {
        if (engine() == catalogue::Engine::SQLite)
            sql(QStringLiteral("CREATE TRIGGER refuse13_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = 13 "
                               "BEGIN SELECT RAISE(ABORT, 'PLU 13 refused'); END")
                    .arg(table, column));
        else
            sql(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refuse13_%1 CHECK (%2 <> 13)")
                    .arg(table, column));
    }

    // The PLU numbers the other connection sees in PLUTotal.
    std::vector<int> committedSales() {
        std::vector<int> plus;
        QSqlQuery rows = sql(QStringLiteral("select TRANS_PLU from PLUTotal order by TRANS_PLU"));
        while (rows.next())
            plus.push_back(rows.value(0).toInt());
        return plus;
    }

    // What UploadRun::readRecords does: stops at the first record not stored.
    Result takeAll(int kind, const std::vector<QByteArray>& records) {
        for (const QByteArray& record : records) {
            const Result result = sink->take(kind, kDevice, record);
            if (result != Result::Stored)
                return result;
        }
        return Result::Stored;
    }

    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    FixedClock clock;
    CatalogueRecordServices records{[this] { return settings; }, language, errors(), clock};
    std::unique_ptr<catalogue::Connection> jobConnection;
    std::unique_ptr<DownloadSink> sink;
};

TEST_P(DownloadSinkTest, AnotherConnectionWritesWhileTheDeviceIsRead) {
    sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
                       "AutoReport) values (?, ?, 42, 1, 0, 0, ?)"),
        {QDate(2026, 12, 1), kDevice, false});
    sink->beginDevice();
    ASSERT_EQ(takeAll(kSalesReportKind, {reportRecord(41, 2), reportRecord(42, 3)}),
              Result::Stored);

    // The device is slow to send its next record; an operator saves meanwhile,
    // also a row the download replaces.
    sql(QStringLiteral("update Report set Quantity = 7 where Scale = ? and PLU = 42"), {kDevice});
    sql(QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (9, 'Bakery')"));

    ASSERT_EQ(takeAll(kSalesReportKind, {reportRecord(43, 4)}), Result::Stored);
    EXPECT_TRUE(sink->finishDevice());
    QSqlQuery rows = sql(QStringLiteral("select PLU, Quantity from Report order by PLU"));
    std::vector<std::pair<int, int>> stored;
    while (rows.next())
        stored.emplace_back(rows.value(0).toInt(), rows.value(1).toInt());
    EXPECT_EQ(stored, (std::vector<std::pair<int, int>>{{41, 2}, {42, 3}, {43, 4}}));
}

TEST_P(DownloadSinkTest, ALongReadIsCommittedInPiecesBeforeItEnds) {
    std::vector<QByteArray> sales;
    for (int i = 0; i < catalogue::kBatchPieceOperations + 20; ++i)
        sales.push_back(saleRecord(1000 + i));
    sink->beginDevice();
    ASSERT_EQ(takeAll(kTransactionKind, sales), Result::Stored);
    EXPECT_GE(committedSales().size(), std::size_t(catalogue::kBatchPieceOperations))
        << "the first piece is committed while the device is still read";
    EXPECT_TRUE(sink->finishDevice());
    EXPECT_EQ(committedSales().size(), sales.size());
}

TEST_P(DownloadSinkTest, ARefusedRecordKeepsTheRecordsBeforeItAndFailsTheRead) {
    refusePlu13(QStringLiteral("PLUTotal"), QStringLiteral("TRANS_PLU"));
    sink->beginDevice();
    const Result taken =
        takeAll(kTransactionKind, {saleRecord(11), saleRecord(12), saleRecord(13), saleRecord(14)});
    const bool finished = sink->finishDevice();
    EXPECT_FALSE(taken == Result::Stored && finished)
        << "a device whose records were not all stored is not cleared";
    EXPECT_EQ(committedSales(), (std::vector<int>{11, 12}));

    // The next device starts afresh.
    sink->beginDevice();
    ASSERT_EQ(takeAll(kTransactionKind, {saleRecord(15)}), Result::Stored);
    EXPECT_TRUE(sink->finishDevice());
    EXPECT_EQ(committedSales(), (std::vector<int>{11, 12, 15}));
}

// A piece that lost a race with another workstation is undone and runs again:
// the operator's log-out closes the session another connection changed under
// it instead of failing the device's read.
TEST_P(DownloadSinkTest, APieceThatLostARaceRunsAgain) {
    if (engine() != catalogue::Engine::PostgreSQL)
        GTEST_SKIP() << "only a database server has races between connections to lose";
    const QDateTime login(QDate(2026, 12, 13), QTime(9, 0));
    sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, LogOUTDateTime, "
                       "LastClerk) values (?, 3, ?, ?, ?)"),
        {kDevice, login, catalogue::openSessionMark(), true});
    QByteArray logout(kOperatorLogBytes, '\0');
    logout.replace(0, 4, bcd(1, 8));
    logout.replace(12, 2, bcd(3, 4));
    logout.replace(31, 5, QByteArray::fromHex("1312261000"));
    logout[36] = 2;

    // Another workstation holds the session's row while the read stores it.
    sql(QStringLiteral("begin"));
    sql(QStringLiteral("update ClerkLog set ClerkID = 3 where ScaleID = ?"), {kDevice});
    std::atomic<int> pid{0};
    bool stored = false;
    std::thread job([&] {
        QString error;
        const auto connection = database().connect(&error);
        if (!connection) {
            pid = -1;
            return;
        }
        // Repeatable read: a row changed and committed by another transaction
        // since this one's snapshot cannot be written (a serialization failure).
        catalogue::runSql(connection->db(),
                          QStringLiteral("set default_transaction_isolation = 'repeatable read'"));
        const auto racing = records.openDownloadSink(*connection, false);
        pid = backendPid(*connection);
        racing->beginDevice();
        stored = racing->take(22, kDevice, logout) == Result::Stored && racing->finishDevice();
    });
    while (pid == 0)
        std::this_thread::yield();
    const bool waiting = pid > 0 && waitsForLock(pid);
    sql(QStringLiteral("commit"));
    job.join();
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(stored);
    QSqlQuery session = sql(QStringLiteral("select LogOUTDateTime from ClerkLog"));
    ASSERT_TRUE(session.next());
    EXPECT_EQ(session.value(0).toDateTime(), QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
}

ZENDRA_ON_BOTH_ENGINES(DownloadSinkTest);

} // namespace

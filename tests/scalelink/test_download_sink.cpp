// Records read from a scale stored through the catalogue's download sink, with
// a second connection at work meanwhile, on both engines: nothing keeps that
// connection from writing while the device is read, a device's read is stored
// whole when it ends or not at all (a refused record, a failed commit, a lost
// connection), so that the next read stores each record once; a read that lost
// a race with another workstation runs again.
#include "catalogue/sales/sales_store.h"
#include "catalogue/sales/session_times.h"
#include "scalelink/catalogue_record_source.h"
#include "scalelink/download_parsers.h"

#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <QSqlRecord>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zendra;
using namespace zendra::scalelink;
using Result = DownloadSink::Result;

namespace {

constexpr int kSalesReportKind = 8;
constexpr int kOperatorLogKind = 22;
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

// Operator `number` logging in at 09:`number`.
QByteArray loginRecord(int number) {
    QByteArray bytes(kOperatorLogBytes, '\0');
    bytes.replace(0, 4, bcd(number, 8));
    bytes.replace(12, 2, bcd(number, 4));
    bytes.replace(31, 5, QByteArray::fromHex("13122609") + bcd(number, 2));
    bytes[36] = 1;
    return bytes;
}

// A sales table as a test compares it: the device's and the record's number
// columns, and the rest of a row.
struct SalesTable {
    QString name;
    QString device;
    QString key;
    QString columns;
};

class DownloadSinkTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        test::DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        openJobConnection();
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

    // A job's connection and sink, new as each job opens them.
    void openJobConnection() {
        sink.reset();
        jobConnection.reset();
        QString error;
        jobConnection = database().connect(&error);
        ASSERT_TRUE(jobConnection) << error.toStdString();
        sink = records.openDownloadSink(*jobConnection, false);
        ASSERT_TRUE(sink);
    }
    // The job's connection is gone, as after a restart of the server.
    void dropJobConnection() {
        if (engine() == catalogue::Engine::SQLite) {
            jobConnection->db().close();
            return;
        }
        const int pid = backendPid(*jobConnection);
        sql(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        for (int i = 0; i < 500; ++i) {
            QSqlQuery alive =
                sql(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {pid});
            if (alive.next() && alive.value(0).toInt() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the job's connection did not end";
    }

    // Makes the database itself refuse rows numbered 13 in `table`.
    void refuse13(const QString& table, const QString& column) {
        if (engine() == catalogue::Engine::SQLite)
            sql(QStringLiteral("CREATE TRIGGER refuse13_%1 BEFORE INSERT ON %1 WHEN NEW.%2 = 13 "
                               "BEGIN SELECT RAISE(ABORT, 'PLU 13 refused'); END")
                    .arg(table, column));
        else
            sql(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refuse13_%1 CHECK (%2 <> 13)")
                    .arg(table, column));
    }
    // Takes rows numbered 13 in `table` but refuses the commit: they leave a row
    // behind that breaks a foreign key checked only then.
    void failCommitOf13(const QString& table, const QString& column) {
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS commit_probe_target (id integer primary "
                           "key)"));
        sql(QStringLiteral("CREATE TABLE IF NOT EXISTS commit_probe (id integer references "
                           "commit_probe_target (id) deferrable initially deferred)"));
        if (engine() == catalogue::Engine::SQLite) {
            catalogue::runSql(jobConnection->db(), QStringLiteral("PRAGMA foreign_keys = ON"));
            sql(QStringLiteral("CREATE TRIGGER fail13_%1 AFTER INSERT ON %1 WHEN NEW.%2 = 13 "
                               "BEGIN INSERT INTO commit_probe VALUES (13); END")
                    .arg(table, column));
            return;
        }
        sql(QStringLiteral("CREATE OR REPLACE FUNCTION fail13() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN INSERT INTO commit_probe VALUES (13); RETURN NEW; END $$"));
        sql(QStringLiteral("CREATE TRIGGER fail13_%1 AFTER INSERT ON %1 FOR EACH ROW WHEN "
                           "(NEW.%2 = 13) EXECUTE FUNCTION fail13()")
                .arg(table, column));
    }
    void removeFaults(const QString& table) {
        if (engine() == catalogue::Engine::SQLite) {
            sql(QStringLiteral("DROP TRIGGER IF EXISTS refuse13_%1").arg(table));
            sql(QStringLiteral("DROP TRIGGER IF EXISTS fail13_%1").arg(table));
        } else {
            sql(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS refuse13_%1").arg(table));
            sql(QStringLiteral("DROP TRIGGER IF EXISTS fail13_%1 ON %1").arg(table));
        }
    }

    // What earlier downloads left: a user-requested total of PLU 12 (which a
    // download replaces), a sale of PLU 9, an open session of operator 9 (which
    // the next log-in closes).
    void fillEarlierDownloads() {
        for (const char* table : {"Report", "PLUTotal", "ClerkLog"})
            sql(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
                           "AutoReport) values (?, ?, 12, 1, 0, 0, ?)"),
            {QDate(2026, 12, 1), kDevice, false});
        sql(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                           "TRANS_TP, LogDateTime) values (?, 9, 0, 1, 0, ?)"),
            {kDevice, QDateTime(QDate(2026, 12, 1), QTime(8, 0))});
        sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, "
                           "LogOUTDateTime, LastClerk) values (?, 9, ?, ?, ?)"),
            {kDevice, QDateTime(QDate(2026, 12, 13), QTime(8, 0)), catalogue::openSessionMark(),
             true});
    }
    std::vector<std::string> rowsOf(const SalesTable& table) {
        const QString columns =
            QStringLiteral("%1, %2, %3").arg(table.device, table.key, table.columns);
        QSqlQuery query =
            sql(QStringLiteral("select %1 from %2 order by %1").arg(columns, table.name));
        std::vector<std::string> rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            rows.push_back(values.join(QLatin1Char('|')).toStdString());
        }
        return rows;
    }
    // How often each of the numbers 11 to 14 is stored for the device.
    std::vector<std::pair<int, int>> timesStored(const SalesTable& table) {
        QSqlQuery query = sql(QStringLiteral("select %1, count(*) from %2 where %3 = ? and %1 "
                                             "between 11 and 14 group by %1 order by %1")
                                  .arg(table.key, table.name, table.device),
                              {kDevice});
        std::vector<std::pair<int, int>> times;
        while (query.next())
            times.emplace_back(query.value(0).toInt(), query.value(1).toInt());
        return times;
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

TEST_P(DownloadSinkTest, AReadBecomesVisibleOnlyWhenItEnds) {
    std::vector<QByteArray> sales;
    for (int i = 0; i < catalogue::kBatchPieceOperations + 20; ++i)
        sales.push_back(saleRecord(1000 + i));
    sink->beginDevice();
    ASSERT_EQ(takeAll(kTransactionKind, sales), Result::Stored);
    EXPECT_TRUE(committedSales().empty()) << "nothing is stored before the read ends";
    EXPECT_TRUE(sink->finishDevice());
    EXPECT_EQ(committedSales().size(), sales.size());
}

TEST_P(DownloadSinkTest, ARefusedRecordFailsTheReadAndStoresNothingOfIt) {
    refuse13(QStringLiteral("PLUTotal"), QStringLiteral("TRANS_PLU"));
    sink->beginDevice();
    const Result taken =
        takeAll(kTransactionKind, {saleRecord(11), saleRecord(12), saleRecord(13), saleRecord(14)});
    const bool finished = sink->finishDevice();
    EXPECT_FALSE(taken == Result::Stored && finished)
        << "a device whose records were not all stored is not cleared";
    EXPECT_TRUE(committedSales().empty()) << "the records before the refused one went too";

    // The next device starts afresh.
    sink->beginDevice();
    ASSERT_EQ(takeAll(kTransactionKind, {saleRecord(15)}), Result::Stored);
    EXPECT_TRUE(sink->finishDevice());
    EXPECT_EQ(committedSales(), (std::vector<int>{15}));
}

// A read that fails stores nothing: the rows it would have added, replaced or
// closed are as before, and the next read of the same records stores each once.
TEST_P(DownloadSinkTest, AFailedReadStoresNothingAndTheNextStoresEachRecordOnce) {
    enum class Fault { RefusedRecord, CommitFails, ConnectionLost };
    struct Kind {
        const char* what;
        int kind;
        SalesTable table;
        std::function<QByteArray(int)> record; // of PLU or operator 11..14
    };
    const Kind kinds[] = {
        {"sales report",
         kSalesReportKind,
         {QStringLiteral("Report"), QStringLiteral("Scale"), QStringLiteral("PLU"),
          QStringLiteral("Quantity, AutoReport, RDate")},
         [](int plu) { return reportRecord(plu, plu); }},
        {"transactions",
         kTransactionKind,
         {QStringLiteral("PLUTotal"), QStringLiteral("ScaleID"), QStringLiteral("TRANS_PLU"),
          QStringLiteral("TRANS_QTY, LogDateTime")},
         saleRecord},
        {"operator log",
         kOperatorLogKind,
         {QStringLiteral("ClerkLog"), QStringLiteral("ScaleID"), QStringLiteral("ClerkID"),
          QStringLiteral("LogINDateTime, LogOUTDateTime, LastClerk")},
         loginRecord},
    };
    const std::pair<Fault, const char*> faults[] = {
        {Fault::RefusedRecord, "refused record"},
        {Fault::CommitFails, "commit fails"},
        {Fault::ConnectionLost, "connection lost in mid-read"},
    };
    for (const Kind& k : kinds) {
        for (const auto& [fault, faultName] : faults) {
            SCOPED_TRACE(std::string(k.what) + ", " + faultName);
            fillEarlierDownloads();
            const std::vector<std::string> before = rowsOf(k.table);
            std::vector<QByteArray> read;
            for (int number : {11, 12, 13, 14})
                read.push_back(k.record(number));
            if (fault == Fault::RefusedRecord)
                refuse13(k.table.name, k.table.key);
            if (fault == Fault::CommitFails)
                failCommitOf13(k.table.name, k.table.key);

            sink->beginDevice();
            ASSERT_EQ(takeAll(k.kind, {read[0], read[1]}), Result::Stored);
            if (fault == Fault::ConnectionLost)
                dropJobConnection();
            // The job stops taking records at the first one not stored.
            const bool failed =
                takeAll(k.kind, {read[2], read[3]}) != Result::Stored || !sink->finishDevice();
            EXPECT_TRUE(failed) << "a read that was not stored whole failed";
            EXPECT_EQ(rowsOf(k.table), before) << "the failed read left nothing";
            removeFaults(k.table.name);

            // The next job, on a connection of its own, reads the same records.
            openJobConnection();
            sink->beginDevice();
            ASSERT_EQ(takeAll(k.kind, read), Result::Stored);
            EXPECT_TRUE(sink->finishDevice());
            EXPECT_EQ(timesStored(k.table),
                      (std::vector<std::pair<int, int>>{{11, 1}, {12, 1}, {13, 1}, {14, 1}}));
        }
    }
}

// A read that lost a race with another workstation is undone and runs again:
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

// A scale job serving several scales at once, on both engines, with the catalogue's
// own record builders: per device the statuses, upload log rows and what the
// scales received equal those of the job that serves them one after another,
// also for a scale that is not listening and one that drops the connection part
// of the way through its list. Two jobs racing for the same scales never load
// one at the same time and leave no busy mark. Addresses 127.0.5.51-60.
#include "scalelink/catalogue_record_source.h"
#include "scalelink/download_parsers.h"
#include "scalelink/link_files.h"
#include "scalelink/uploader.h"

#include "catalogue/upload_log.h"
#include "core/notification_handler.h"
#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "support/database_fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <map>
#include <string>
#include <thread>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

constexpr int kUser = 1;

class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 5, 4), QTime(9, 30, 0)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

class ListView : public core::NotificationView {
public:
    void addLine(const QString&) override {}
};

// What one job did, per device: its statuses in order, its upload log rows
// (object/result) in order, and the requests its scale received.
struct Outcome {
    std::map<int, std::vector<int>> statuses;
    std::map<int, QStringList> logRows;
    std::map<int, QString> received;
    bool operator==(const Outcome&) const = default;
};

class ParallelDevicesTest : public test::DatabaseTest {
protected:
    std::map<int, std::unique_ptr<ScaleSimulator>> scales;
    test::ScriptedEchoTest echo;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language; // English defaults
    catalogue::Settings settings;
    FixedClock clock;
    CatalogueRecordServices records{[this] { return settings; }, language, errors, clock};
    DownloadMemory memory;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
    }
    void TearDown() override {
        scales.clear();
        test::DatabaseTest::TearDown();
    }

    // A scale bound to group `group`; `listening` false: no simulator on its address.
    void addScale(int number, int group, bool listening = true) {
        const QString ip = QStringLiteral("127.0.5.%1").arg(number);
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, 0, ?)", {number, ip, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
            {kUser, number, true});
        sql("insert into ScaleKbrd (Num) values (?)", {number});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, 10)", {group, number});
        if (!listening)
            return;
        auto scale = std::make_unique<ScaleSimulator>(ip, number);
        QString error;
        ASSERT_TRUE(scale->start(&error)) << error.toStdString();
        scales[number] = std::move(scale);
    }
    void addPlus(int group, int first, int count) {
        for (int plu = first; plu < first + count; ++plu)
            sql("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, "
                "COMMODITY1) values (?, ?, ?, ?, 0, 5, ?)",
                {plu, group, 1.25 * plu, QStringLiteral("23%1").arg(plu, 5, 10, QLatin1Char('0')),
                 QStringLiteral("Product %1").arg(plu)});
    }

    void runJob(int code, int parallel, test::RecordingSink& sink) {
        settings.Communication.ParallelDevices = parallel;
        core::JobRequest request;
        request.jobCode = code;
        UploaderEnvironment environment{
            database(), settings, language, errors,       &records,
            echo,       &memory,  kUser,    std::nullopt, {1000ms, 1000ms, 400ms}};
        TUploader(request, std::move(environment), sink).run();
    }

    // Runs the PLU job as the engine does (start, job, end) and collects its outcome;
    // the upload log rows come from the notification handler as the window writes them.
    Outcome upload(int parallel) {
        for (auto& [number, scale] : scales)
            scale->clearLog();
        sql("delete from Log");
        test::RecordingSink sink;
        sink.post(platform::statusNotification(33, 0, 0));
        runJob(KindPlu, parallel, sink);
        sink.post(platform::statusNotification(11, 0, 0));

        ListView view;
        Outcome outcome;
        core::NotificationHandlerHooks hooks;
        hooks.writeLog = [this, &outcome](const core::UploadLogEntry& row) {
            outcome.logRows[row.scale] << QStringLiteral("%1/%2").arg(row.object).arg(row.result);
            return catalogue::writeUploadLogRow(connection().db(), row);
        };
        core::NotificationHandler handler(language, view, hooks, clock);
        for (const platform::Notification& n : sink.all()) {
            handler.handle(n);
            if (n.message == platform::UM_STATUS)
                outcome.statuses[int(n.lParam)].push_back(platform::statusCodeOf(n));
        }
        QSqlQuery written = sql("select count(*) from Log");
        EXPECT_TRUE(written.next() && written.value(0).toInt() == loggedRows(outcome));
        for (const auto& [number, scale] : scales)
            outcome.received[number] = scale->hexDump();
        summary = handler.jobSummary();
        return outcome;
    }
    static int loggedRows(const Outcome& outcome) {
        int rows = 0;
        for (const auto& [device, list] : outcome.logRows)
            rows += int(list.size());
        return rows;
    }
    bool anyBusy() {
        QSqlQuery query = sql("select count(*) from SETUP where UPLDBusy = ?", {true});
        return !query.next() || query.value(0).toInt() != 0;
    }

    core::JobSummary summary;
};

} // namespace

TEST_P(ParallelDevicesTest, SeveralAtOnceLoadLikeOneAfterAnother) {
    addPlus(1, 1, 6);
    addPlus(2, 101, 4);
    for (int number = 51; number <= 56; ++number)
        addScale(number, number % 2 + 1, number != 53); // 53 is not listening
    scales[55]->setFaults({.closeAfterRecords = 2});
    // A slow first scale: the others are served while its list is still going.
    scales[51]->setAckDelay(50ms);

    const Outcome sequential = upload(1);
    const Outcome parallel = upload(4);

    EXPECT_EQ(parallel.statuses, sequential.statuses);
    EXPECT_EQ(parallel.logRows, sequential.logRows);
    EXPECT_EQ(parallel.received, sequential.received);
    // The runs are what they should be, not merely alike.
    EXPECT_EQ(sequential.statuses.at(52), (std::vector<int>{14, 0}));
    EXPECT_EQ(sequential.statuses.at(53), (std::vector<int>{14, 2}));
    ASSERT_EQ(sequential.statuses.at(55).size(), 2u);
    EXPECT_TRUE(sequential.statuses.at(55)[1] >= 3 && sequential.statuses.at(55)[1] <= 5);
    EXPECT_EQ(sequential.logRows.at(0), QStringList{"14/11"}) << "uncompleted upload";
    EXPECT_EQ(scales[52]->received(0x25).size(), 6u);
    EXPECT_EQ(scales[51]->received(0x25).size(), 4u);
    EXPECT_EQ(summary.devicesLoaded, 4);
    EXPECT_EQ(summary.devicesFailed, 2);
    EXPECT_EQ(summary.recordsSent, 4u + 6u + 6u + 6u + 2u);
    EXPECT_FALSE(anyBusy());
    EXPECT_TRUE(errors.reports().empty());
}

// With several workers the slow first scale is still busy while the others are
// served; one after another it is done before the next one starts.
TEST_P(ParallelDevicesTest, WorkersServeTheListTogether) {
    addPlus(1, 1, 5);
    for (int number = 51; number <= 53; ++number)
        addScale(number, 1);
    scales[51]->setAckDelay(100ms);
    for (int parallel : {1, 3}) {
        SCOPED_TRACE(parallel);
        test::RecordingSink sink;
        runJob(KindPlu, parallel, sink);
        const auto statuses = sink.statuses();
        const auto firstEnds = std::find(statuses.begin(), statuses.end(), std::pair{0, 51});
        ASSERT_NE(firstEnds, statuses.end());
        const bool othersEndedFirst =
            std::find(statuses.begin(), firstEnds, std::pair{0, 53}) != firstEnds;
        EXPECT_EQ(othersEndedFirst, parallel > 1);
        for (int number = 51; number <= 53; ++number)
            EXPECT_EQ(sink.statusesOf(number), (std::vector<int>{14, 0})) << number;
    }
}

TEST_P(ParallelDevicesTest, SettingOutOfRangeIsClamped) {
    addPlus(1, 1, 2);
    for (int number = 51; number <= 53; ++number)
        addScale(number, 1);
    for (int parallel : {0, -3, 1000}) {
        SCOPED_TRACE(parallel);
        test::RecordingSink sink;
        runJob(KindPlu, parallel, sink);
        for (int number = 51; number <= 53; ++number)
            EXPECT_EQ(sink.statusesOf(number), (std::vector<int>{14, 0})) << number;
    }
}

// Downloads too: each worker stores through its own connection.
TEST_P(ParallelDevicesTest, SalesReportsOfSeveralScalesAtOnce) {
    for (int number = 51; number <= 54; ++number) {
        addScale(number, 1);
        QByteArray record(70, '\0');
        record.replace(0, 4,
                       QByteArray::fromHex(QByteArray::number(number).rightJustified(8, '0')));
        record.replace(24, 10, QByteArray::fromHex("00020000100000000500"));
        scales[number]->serveFile(0x26, {record});
    }
    scales[51]->setFaults({.closeOnRead = true});
    test::RecordingSink sink;
    runJob(KindSalesReport, 4, sink);
    EXPECT_EQ(sink.statusesOf(0), std::vector<int>{14});
    EXPECT_EQ(sink.statusesOf(51).size(), 1u);
    EXPECT_NE(sink.statusesOf(51), std::vector<int>{0});
    QSqlQuery rows = sql("select Scale, PLU from Report order by Scale");
    for (int number = 52; number <= 54; ++number) {
        EXPECT_EQ(sink.statusesOf(number), std::vector<int>{0}) << number;
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toInt(), number);
        EXPECT_EQ(rows.value(1).toInt(), number);
    }
    EXPECT_FALSE(rows.next());
}

// A BCD field of `digits` digits.
QByteArray bcd(qint64 value, int digits) {
    return QByteArray::fromHex(QByteArray::number(value).rightJustified(digits, '0'));
}

// Day, month, two-digit year, hour and minute as a scale sends them.
QByteArray scaleTime(const QDateTime& time) {
    const QDate d = time.date();
    return bcd(d.day(), 2) + bcd(d.month(), 2) + bcd(d.year() % 100, 2) +
           bcd(time.time().hour(), 2) + bcd(time.time().minute(), 2);
}

// What a transaction report left behind, per device: the statuses of both
// jobs, the files cleared on the scale, the operator sessions and the sales.
struct StoredDownload {
    std::map<int, std::vector<int>> statuses;
    std::map<int, std::vector<std::string>> clears;
    std::vector<std::string> sessions;
    std::vector<std::string> sales;
    bool operator==(const StoredDownload&) const = default;
};

// Operator logs and sales of several scales read at once store what one after
// another stores: every worker's writes wait for the others' instead of failing.
TEST_P(ParallelDevicesTest, OperatorLogsAndSalesOfSeveralScalesAtOnceStoreLikeOneAfterAnother) {
    constexpr int kSessions = 600;
    const QDateTime first(QDate(2026, 5, 3), QTime(6, 0));
    for (int number = 51; number <= 54; ++number)
        addScale(number, 1);
    const auto serveFiles = [&] {
        for (auto& [number, scale] : scales) {
            std::vector<QByteArray> events;
            std::vector<QByteArray> sales;
            for (int i = 0; i < kSessions; ++i) {
                const QDateTime in = first.addSecs(120 * i);
                for (const int kind : {1, 2}) {
                    QByteArray event(kOperatorLogBytes, '\0');
                    event.replace(0, 4, bcd(qint64(events.size()) + 1, 8));
                    event.replace(12, 2, bcd(1 + (i + number) % 5, 4));
                    event.replace(31, 5, scaleTime(kind == 1 ? in : in.addSecs(60)));
                    event[36] = char(kind);
                    events.push_back(event);
                }
                QByteArray sale(kTransactionBytes, '\0');
                sale.replace(0, 4, bcd(i + 1, 8));
                sale.replace(6, 4, bcd(100 + i % 7, 8));
                sale.replace(14, 4, bcd(250, 8));
                sale.replace(18, 2, QByteArray::fromHex("0001"));
                sale.replace(20, 4, bcd(199, 8));
                sale.replace(24, 5, scaleTime(in));
                sales.push_back(sale);
            }
            scale->clearLog();
            scale->serveFile(0x1C, std::move(events));
            scale->serveFile(0x2E, std::move(sales));
        }
    };
    const auto rows = [this](const QString& select) {
        std::vector<std::string> list;
        QSqlQuery query = sql(select);
        while (query.next()) {
            QStringList values;
            for (int column = 0; column < query.record().count(); ++column)
                values << query.value(column).toString();
            list.push_back(values.join(QLatin1Char('/')).toStdString());
        }
        return list;
    };
    const auto transactionReport = [&](int parallel) {
        sql("delete from ClerkLog");
        sql("delete from PLUTotal");
        serveFiles();
        settings.Communication.ParallelDevices = parallel;
        StoredDownload stored;
        for (const int code : {KindOperatorLog, KindTransactions}) {
            test::RecordingSink sink;
            core::JobRequest request;
            request.jobCode = code;
            request.autoTransReport = true;
            UploaderEnvironment environment{
                database(), settings, language, errors,       &records,
                echo,       &memory,  kUser,    std::nullopt, {1000ms, 1000ms, 400ms}};
            TUploader(request, std::move(environment), sink).run();
            for (const auto& [number, scale] : scales)
                for (const int status : sink.statusesOf(number))
                    stored.statuses[number].push_back(status);
        }
        for (const auto& [number, scale] : scales)
            for (const devsim::ScaleRequest& request : scale->requests())
                if (request.command == 0xF2)
                    stored.clears[number].push_back(
                        QString::number(request.file, 16).toStdString());
        stored.sessions = rows("select ScaleID, ClerkID, LogINDateTime, LogOUTDateTime, LastClerk "
                               "from ClerkLog order by ScaleID, LogINDateTime");
        stored.sales = rows("select ScaleID, count(*), sum(TRANS_QTY) from PLUTotal "
                            "group by ScaleID order by ScaleID");
        return stored;
    };

    const StoredDownload sequential = transactionReport(1);
    const StoredDownload parallel = transactionReport(4);
    EXPECT_EQ(parallel.statuses, sequential.statuses);
    EXPECT_EQ(parallel.clears, sequential.clears);
    EXPECT_EQ(parallel.sessions, sequential.sessions);
    EXPECT_EQ(parallel.sales, sequential.sales);
    // And both are complete.
    for (int number = 51; number <= 54; ++number) {
        EXPECT_EQ(sequential.statuses.at(number), (std::vector<int>{0, 0})) << number;
        EXPECT_EQ(sequential.clears.at(number), (std::vector<std::string>{"1c", "2e"})) << number;
    }
    EXPECT_EQ(sequential.sessions.size(), std::size_t(4 * kSessions));
    std::vector<std::string> everySale;
    for (int number = 51; number <= 54; ++number)
        everySale.push_back(QStringLiteral("%1/%2/%2").arg(number).arg(kSessions).toStdString());
    EXPECT_EQ(sequential.sales, everySale);
    EXPECT_FALSE(anyBusy());
}

// Two engines on one database (two jobs with their own connections) racing for
// the same scales: the busy mark lets only one load a scale at a time.
TEST_P(ParallelDevicesTest, TwoJobsRacingNeverLoadOneScaleTwiceAtOnce) {
    if (engine() != catalogue::Engine::PostgreSQL)
        GTEST_SKIP() << "workstations share a database on a server";
    constexpr int kPlus = 20;
    addPlus(1, 1, kPlus);
    for (int number = 51; number <= 60; ++number) {
        addScale(number, 1);
        scales[number]->setAckDelay(2ms);
    }
    test::RecordingSink first;
    test::RecordingSink second;
    settings.Communication.ParallelDevices = 8;
    auto job = [this](test::RecordingSink& sink) {
        core::JobRequest request;
        request.jobCode = KindPlu;
        UploaderEnvironment environment{
            database(), settings, language, errors,       &records,
            echo,       &memory,  kUser,    std::nullopt, {1000ms, 1000ms, 400ms}};
        TUploader(request, std::move(environment), sink).run();
    };
    std::thread other(job, std::ref(second));
    job(first);
    other.join();

    for (const auto& [number, scale] : scales) {
        SCOPED_TRACE(number);
        EXPECT_EQ(scale->overlappingSessions(), 0);
        const std::vector<int> a = first.statusesOf(number);
        const std::vector<int> b = second.statusesOf(number);
        const int loads =
            int(std::count(a.begin(), a.end(), 0) + std::count(b.begin(), b.end(), 0));
        EXPECT_GE(loads, 1);
        // Each load sent the whole list; a skipped scale was told it was busy.
        EXPECT_EQ(scale->received(0x25).size(), std::size_t(loads * kPlus));
        const std::vector<std::vector<int>> allowed = {{14, 0}, {24}, {14, 24}};
        for (const std::vector<int>& statuses : {a, b})
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), statuses), allowed.end())
                << statuses.size();
    }
    EXPECT_FALSE(anyBusy());
}

ZENDRA_ON_BOTH_ENGINES(ParallelDevicesTest);

// Faults in the middle of a scale job, on both database engines: the scale drops
// the connection part-way through the PLU list, a scale stops answering, and the
// database connection of the job is killed while it runs. In each case the faulty
// device gets its failure status, the others are served, no busy mark is left
// behind, and the next job runs normally. Addresses 127.0.4.41-42 (the job
// factory test has 127.0.0.41-42 and may run at the same time).
#include "scalelink/link_files.h"
#include "scalelink/uploader.h"

#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "scripted_records.h"
#include "support/database_fixture.h"

#include <map>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleFaults;
using devsim::ScaleSimulator;

namespace {

constexpr int kUser = 1;

class ScaleJobFaults : public test::DatabaseTest {
protected:
    std::map<int, std::unique_ptr<ScaleSimulator>> scales;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    test::ScriptedRecords records;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    DownloadMemory memory;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
        for (int number : {41, 42}) {
            const QString ip = QStringLiteral("127.0.4.%1").arg(number);
            sql("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, UPLDActive) "
                "values (?, ?, 0, ?, 0, ?, ?, ?)",
                {number, ip, QStringLiteral("Scale %1").arg(number), false, false, false});
            sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
                {kUser, number, true});
            sql("insert into ScaleKbrd (Num) values (?)", {number});
            sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, ?, 10)", {number});
            auto scale = std::make_unique<ScaleSimulator>(ip, number);
            QString error;
            ASSERT_TRUE(scale->start(&error)) << error.toStdString();
            scales[number] = std::move(scale);
        }
        records.byKind[KindPlu] = std::vector<QByteArray>{
            test::keyedRecord(1, 10), test::keyedRecord(2, 10), test::keyedRecord(3, 10),
            test::keyedRecord(4, 10), test::keyedRecord(5, 10)};
    }
    void TearDown() override {
        scales.clear();
        test::DatabaseTest::TearDown();
    }

    void runPluJob() {
        core::JobRequest request;
        request.jobCode = KindPlu;
        UploaderEnvironment environment{
            database(), settings, language, errors,       &records,
            echo,       &memory,  kUser,    std::nullopt, {1000ms, 1000ms, 400ms}};
        TUploader(request, std::move(environment), sink).run();
    }
    bool anyBusy() {
        QSqlQuery query = sql("select count(*) from SETUP where UPLDBusy = ?", {true});
        return !query.next() || query.value(0).toInt() != 0;
    }
    // The job that follows a fault serves both scales in full.
    void expectNextJobServesBoth() {
        for (auto& [number, scale] : scales) {
            scale->setFaults({});
            scale->clearLog();
        }
        sink.clear();
        runPluJob();
        for (int number : {41, 42}) {
            EXPECT_EQ(sink.statusesOf(number), (std::vector<int>{14, 0})) << number;
            EXPECT_EQ(scales[number]->received(0x25).size(), 5u) << number;
        }
        EXPECT_FALSE(anyBusy());
    }
};

} // namespace

TEST_P(ScaleJobFaults, ScaleFaultsFailThatScaleOnly) {
    struct Case {
        const char* name;
        ScaleFaults faults;
        std::vector<int> statuses; // of scale 41; empty: any failure 3-5
    };
    const Case cases[] = {
        {"connection dropped after two records", {.closeAfterRecords = 2}, {}},
        {"scale never answers", {.silent = true}, {14, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        for (auto& [number, scale] : scales)
            scale->clearLog();
        scales[41]->setFaults(c.faults);
        runPluJob();
        const std::vector<int> statuses = sink.statusesOf(41);
        if (c.statuses.empty()) {
            ASSERT_EQ(statuses.size(), 2u);
            EXPECT_TRUE(statuses[1] >= 3 && statuses[1] <= 5) << statuses[1];
        } else {
            EXPECT_EQ(statuses, c.statuses);
        }
        EXPECT_LT(scales[41]->received(0x25).size(), 5u);
        EXPECT_EQ(sink.statusesOf(42), (std::vector<int>{14, 0}));
        EXPECT_FALSE(anyBusy());
        expectNextJobServesBoth();
    }
}

TEST_P(ScaleJobFaults, DatabaseConnectionKilledDuringTheJob) {
    if (engine() != catalogue::Engine::PostgreSQL)
        GTEST_SKIP() << "an SQLite file stays open once read: killing a connection needs a server";
    // While the records of scale 41 are built, every other connection to the
    // database (the job's own) is ended by the server.
    bool killed = false;
    records.onBuild = [&](int, int device) {
        if (device != 41 || killed)
            return;
        killed = true;
        sql("select pg_terminate_backend(pid) from pg_stat_activity "
            "where datname = current_database() and pid <> pg_backend_pid()");
    };
    runPluJob();
    ASSERT_TRUE(killed);
    EXPECT_FALSE(anyBusy()) << "a busy mark survived the lost connection";
    records.onBuild = nullptr;
    expectNextJobServesBoth();
}

ZENDRA_ON_BOTH_ENGINES(ScaleJobFaults);

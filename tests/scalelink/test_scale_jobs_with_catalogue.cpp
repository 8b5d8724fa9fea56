// Scale jobs with the catalogue's own record builders and sales store, against
// simulated scales on both engines: the department and clock records byte for
// byte as the scales receive them, and a sales report record stored as the report
// table's totals, then cleared on the scale. Addresses 127.0.0.36-39.
#include "scalelink/catalogue_record_source.h"
#include "scalelink/link_files.h"
#include "scalelink/uploader.h"

#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "support/database_fixture.h"

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

// The seconds (31) are never sent, so the clock bytes expected below match those of the other
// clock tests.
class FixedClock : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

// Simulated scales are kept by number. TearDown clears them before the database fixture's own
// teardown.
class CatalogueJobsTest : public test::DatabaseTest {
protected:
    std::map<int, std::unique_ptr<ScaleSimulator>> scales;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language; // English defaults
    catalogue::Settings settings;
    FixedClock clock;
    // The lambda reads the settings member at each call, so a test can change settings before
    // runJob.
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
    // A scale gets a SETUP row, an active USERCNF row for user 1 and a ScaleKbrd row, and its
    // simulator is started on the loopback address ending in its number. The returned reference
    // lives in scales until TearDown.
    ScaleSimulator& addScale(int number, int type) {
        const QString ip = QStringLiteral("127.0.0.%1").arg(number);
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, ?, ?)",
            {number, ip, type, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)", {number, true});
        sql("insert into ScaleKbrd (Num) values (?)", {number});
        auto scale = std::make_unique<ScaleSimulator>(ip, number, type);
        EXPECT_TRUE(scale->start());
        return *(scales[number] = std::move(scale));
    }
    // autoFlag sets both autoReport and autoTransReport. The uploader runs to its end inside this
    // call, with timeouts of 2000, 2000 and 1000 ms.
    void runJob(int code, bool autoFlag = false) {
        core::JobRequest request;
        request.jobCode = code;
        request.autoReport = autoFlag;
        request.autoTransReport = autoFlag;
        UploaderEnvironment environment{
            database(), settings, language, errors,       &records,
            echo,       &memory,  1,        std::nullopt, {2000ms, 2000ms, 1000ms}};
        TUploader(request, std::move(environment), sink).run();
    }
};

} // namespace

// Scales of types 0 and 1 each get the same department record through command 0x20.
TEST_P(CatalogueJobsTest, DepartmentRecordReachesBothScales) {
    addScale(36, 0);
    addScale(37, 1);
    runJob(KindDepartment);
    for (int n : {36, 37}) {
        EXPECT_EQ(sink.statusesOf(n), (std::vector<int>{14, 0})) << n;
        const auto received = scales[n]->received(0x20);
        ASSERT_EQ(received.size(), 1u) << n;
        // The 25-byte packet F1 20 00 00 00 01 00 17 ...: key 1, length 23, name, 0.
        EXPECT_EQ(received[0].size(), 23);
        EXPECT_EQ(received[0].left(6), QByteArray::fromHex("000000010017"));
        EXPECT_EQ(received[0].mid(6, 16), QByteArray("Main department "));
        EXPECT_EQ(received[0].back(), '\0');
    }
    EXPECT_TRUE(errors.reports().empty());
}

TEST_P(CatalogueJobsTest, ClockRecordOfAnSm100) {
    ScaleSimulator& sm100 = addScale(38, 10);
    runJob(KindClock);
    // The type-10 scale gets the clock record through command 0x4E, with its 00 0E length field.
    EXPECT_EQ(sm100.received(0x4E),
              std::vector<QByteArray>{QByteArray::fromHex("000000FF000E0005032400001407")});
    EXPECT_EQ(sink.statusesOf(38), (std::vector<int>{14, 0}));
}

TEST_P(CatalogueJobsTest, SalesReportIsStoredAndClearedAfterAnUpload) {
    // PLU 42: first block 3 / 1250 g / 19.99, second block 1 / 0 g / 5.00.
    QByteArray record(70, '\0');
    record.replace(0, 4, QByteArray::fromHex("00000042"));
    record.replace(24, 10, QByteArray::fromHex("00030000125000001999"));
    record.replace(60, 10, QByteArray::fromHex("00010000000000000500"));
    ScaleSimulator& scale = addScale(39, 0);
    scale.serveFile(0x26, {record});
    runJob(KindSalesReport, true);
    EXPECT_EQ(sink.statusesOf(39), std::vector<int>{0});
    QSqlQuery rows = sql("select Scale, PLU, Quantity, Weight, Price, AutoReport from Report");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 39);
    EXPECT_EQ(rows.value(1).toInt(), 42);
    // The scale's two blocks are summed: 3 + 1 = 4, 1250 / 1000 = 1.25, and 19.99 + 5.00 = 24.99.
    // Scale is the simulator's number, 39, and AutoReport comes from the request.
    EXPECT_EQ(rows.value(2).toInt(), 4);
    EXPECT_DOUBLE_EQ(rows.value(3).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(rows.value(4).toDouble(), 24.99);
    EXPECT_TRUE(rows.value(5).toBool());
    EXPECT_FALSE(rows.next());
    EXPECT_TRUE(scale.servedFile(0x26).empty()) << "read completely after an upload: cleared";
}

// Every CatalogueJobsTest test runs once on each database engine.
ZENDRA_ON_BOTH_ENGINES(CatalogueJobsTest);

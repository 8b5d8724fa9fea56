// The scale job with the catalogue's own record services against simulated scales
// (127.0.0.77) on both database engines: what a scale receives is the record
// built from the database, byte for byte, and what it reports is stored.
#include "scalelink/catalogue_record_source.h"
#include "scalelink/uploader.h"

#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "support/database_fixture.h"

#include <QSqlQuery>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

// User id whose USERCNF row marks the scale as one this user uploads to; runJob passes it in the
// environment.
constexpr int kUser = 1;
// One number serves as the SETUP row, the WAAGLOAD device, the last octet of the simulated address
// and the key under which the sink collects statuses.
constexpr int kScale = 77;

// A frozen moment, so that records built with the clock are the same on every run; ticks stay at
// zero and sleeping returns at once, so nothing in the job really waits.
class FixedClock final : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

// Space-separated hex makes a mismatch in the expected records readable byte by byte in the
// failure message.
std::string hex(const QByteArray& bytes) {
    return bytes.toHex(' ').toStdString();
}

class ScaleRecordsEndToEnd : public test::DatabaseTest {
protected:
    std::unique_ptr<ScaleSimulator> scale;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    FixedClock clock;
    DownloadMemory memory;
    // The settings are read through a lambda at build time, so changes a test makes before runJob,
    // such as GroupToDVC, reach the record builders.
    CatalogueRecordServices services{[this] { return settings; }, language, errors, clock};

    void SetUp() override {
        test::DatabaseTest::SetUp();
        // Every address answers the echo test, so each device gets a connection.
        echo.answerAll = true;
    }
    void TearDown() override {
        // The simulator is stopped before the database fixture is torn down.
        scale.reset();
        test::DatabaseTest::TearDown();
    }

    void addScale(int type) {
        const QString ip = QStringLiteral("127.0.0.%1").arg(kScale);
        // Busy and active marks start false, so no job skips the device as busy.
        sql("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, UPLDActive) "
            "values (?, ?, ?, ?, 0, ?, ?, ?)",
            {kScale, ip, type, QStringLiteral("Scale"), false, false, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
            {kUser, kScale, true});
        // The simulator listens on the address the SETUP row names, so the job connects to it.
        scale = std::make_unique<ScaleSimulator>(ip, kScale, type);
        QString error;
        ASSERT_TRUE(scale->start(&error)) << error.toStdString();
    }
    void runJob(int code, bool autoFlag = false) {
        core::JobRequest request;
        request.jobCode = code;
        request.autoReport = autoFlag;
        UploaderEnvironment environment{
            database(), settings, language, errors,       &services,
            echo,       &memory,  kUser,    std::nullopt, {2000ms, 2000ms, 500ms}};
        // The environment carries the real record services, so the bytes the scale receives come
        // from the database rows the test inserted.
        TUploader(request, std::move(environment), sink).run();
    }
};

} // namespace

TEST_P(ScaleRecordsEndToEnd, PlusAndDepartmentReachTheScaleByteForByte) {
    addScale(0);
    // Binds object 5, the group the PLU below belongs to (WGRP 5), under tag 10, the tag the PLU
    // upload is bound by.
    sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, ?)", {5, kScale, 10});
    sql("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, "
        "COMMODITY1) values (?,?,?,?,?,?,?)",
        {123456, 5, 12.5, QStringLiteral("2012345"), 1, 0, QStringLiteral("ABCDEFGHIJ")});
    settings.Communication.GroupToDVC = true;
    runJob(0);
    // The device gets status 14 before its exchange and 0 when the exchange succeeds.
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{14, 0}));
    // File 0x25 receives the PLU records; one PLU row gives exactly one record.
    const auto plus = scale->received(0x25);
    ASSERT_EQ(plus.size(), 1u);
    EXPECT_EQ(hex(plus[0]), "00 02 34 56 00 36 75 00 9d e0 03 00 00 12 50 00 00 "
                            "20 12 34 50 00 00 02 00 01 00 00 00 00 00 01 "
                            "09 0a 41 42 43 44 45 46 47 48 49 4a 0c 02 01 20 0c 01 01 20 0c 00");

    runJob(11);
    const auto departments = scale->received(0x20);
    ASSERT_EQ(departments.size(), 1u);
    EXPECT_EQ(departments[0].size(), 23);
    // The last two bytes of the prefix, 0x0017, equal the record's 23-byte length.
    EXPECT_EQ(hex(departments[0].left(6)), "00 00 00 01 00 17");
}

TEST_P(ScaleRecordsEndToEnd, SalesReportIsReadAndStored) {
    addScale(0);
    // A zero-filled 70-byte record, into which put writes packed decimal digits at given offsets.
    QByteArray report(70, '\0');
    auto put = [&report](int at, const char* digits) {
        const QByteArray value = QByteArray::fromHex(digits);
        report.replace(at, value.size(), value);
    };
    put(0, "00000042");
    put(24, "0003");
    put(26, "00001250");
    put(30, "00001999");
    put(60, "0001");
    put(66, "00000500");
    scale->serveFile(0x26, {report});
    runJob(8);
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{0}));
    QSqlQuery rows =
        sql("select Quantity, Weight, Price from Report where Scale = ? and PLU = ?", {kScale, 42});
    ASSERT_TRUE(rows.next());
    // The stored row adds both blocks: quantity 3 + 1 = 4, price 19.99 + 5.00 = 24.99, and 1250
    // grams stored as 1.25.
    EXPECT_EQ(rows.value(0).toInt(), 4);
    EXPECT_DOUBLE_EQ(rows.value(1).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(rows.value(2).toDouble(), 24.99);

    // A too-short record stops the read with status 7 and stores nothing of it.
    scale->serveFile(0x26, {report.left(40)});
    // Clearing the sink leaves only the statuses of the second run to check.
    sink.clear();
    runJob(8);
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{7}));
    QSqlQuery count = sql("select count(*) from Report");
    ASSERT_TRUE(count.next());
    // The one row left is the first run's, so nothing of the truncated record was written.
    EXPECT_EQ(count.value(0).toInt(), 1);
}

// Instantiates every test of the fixture once per database engine.
ZENDRA_ON_BOTH_ENGINES(ScaleRecordsEndToEnd);

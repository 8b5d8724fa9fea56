// The scale job against simulated scales on both database engines: device lists,
// busy marks, the per-device sequence and statuses of every kind of job, and the
// downloads with their clearing rules. Records come from a scripted record source
// so that the job, not the builders, is under test. Addresses 127.0.0.31-39.
#include "scalelink/link_files.h"
#include "scalelink/uploader.h"

#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "scripted_records.h"
#include "support/database_fixture.h"

#include <functional>
#include <map>
#include <stdexcept>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleFaults;
using devsim::ScaleSimulator;
using test::ScriptedRecords;

namespace {

// The user whose USERCNF rows decide which devices a job serves.
constexpr int kUser = 1;

// Device number n is simulated at 127.0.0.n.
QString ipOf(int device) {
    return QStringLiteral("127.0.0.%1").arg(device);
}

class UploaderTest : public test::DatabaseTest {
protected:
    // Keyed by device number, so tests reach a device's simulator by the same number the sink and
    // SETUP use.
    std::map<int, std::unique_ptr<ScaleSimulator>> scales;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    // Scripted record source: records per kind or per kind and device, with builds and stored
    // records logged for the assertions.
    ScriptedRecords records;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    DownloadMemory memory;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
    }
    void TearDown() override {
        scales.clear();
        test::DatabaseTest::TearDown();
    }

    // A device the user uploads to (unless `active` is false), with its scale.
    ScaleSimulator& addScale(int number, int type = 0, bool active = true) {
        // Busy and active marks start false, so a device is skipped only when a test sets its
        // mark.
        sql("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, UPLDActive) "
            "values (?, ?, ?, ?, 0, ?, ?, ?)",
            {number, ipOf(number), type, QStringLiteral("Scale %1").arg(number), false, false,
             false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
            {kUser, number, active});
        // A keyboard layout row per device, needed by the picture scroll type check;
        // LogotypeAndPictureScrollChecks deletes it to make that check fail.
        sql("insert into ScaleKbrd (Num) values (?)", {number});
        auto scale = std::make_unique<ScaleSimulator>(ipOf(number), number, type);
        QString error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a reference.
        EXPECT_TRUE(scale->start(&error)) << error.toStdString();
        // Stores the simulator in the map and returns a reference to it; the map keeps ownership.
        return *(scales[number] = std::move(scale));
    }
    // The device takes part in jobs whose tag matches, such as 10 for PLUs, 1 for label formats, 4
    // and 21 for logotypes and picture scroll.
    void bind(int device, int tag, int object = 1) {
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, ?)",
            {object, device, tag});
    }
    void setBusy(int device, bool busy) {
        sql("update SETUP set UPLDBusy = ? where NUM = ?", {busy, device});
    }
    bool isBusy(int device) {
        QSqlQuery query = sql("select UPLDBusy from SETUP where NUM = ?", {device});
        return query.next() && query.value(0).toBool();
    }

    // selected, when set, limits the job to that one device, as ClearPluOfTheSelectedDevice shows.
    void runJob(int code, bool autoFlag = false, std::optional<int> selected = std::nullopt) {
        core::JobRequest request;
        request.jobCode = code;
        request.autoReport = autoFlag;
        // One flag sets both automatic report kinds, so automatic sales reports and transaction
        // reports are both tested through autoFlag.
        request.autoTransReport = autoFlag;
        UploaderEnvironment environment{
            database(), settings, language, errors,   &records,
            echo,       &memory,  kUser,    selected, {2000ms, 2000ms, 500ms}};
        TUploader(request, std::move(environment), sink).run();
    }
    // Each request is flattened to its command byte, its file byte and its payload, so it can be
    // compared directly with clear().
    std::vector<QByteArray> requestsOf(int device) const {
        std::vector<QByteArray> result;
        for (const auto& r : scales.at(device)->requests())
            result.push_back(QByteArray(1, char(r.command)) + char(r.file) + r.payload);
        return result;
    }
    // A clear request: command 0xF2 followed by the file number, with no payload.
    static QByteArray clear(int file) { return QByteArray(1, char(0xF2)) + char(file); }
};

} // namespace

TEST_P(UploaderTest, PluUploadServesBoundActiveScalesOnly) {
    for (int n : {31, 32})
        addScale(n), bind(n, 10);
    addScale(33);                         // active but bound to no group
    addScale(34, 3), bind(34, 10);        // a packer
    addScale(35, 0, false), bind(35, 10); // bound, but not this user's
    addScale(36, 7), bind(36, 10);        // the 4600 packer
    // Two records, so each served scale must receive exactly two on file 0x25.
    records.byKind[KindPlu] =
        std::vector<QByteArray>{test::keyedRecord(1, 10), test::keyedRecord(2, 10)};
    runJob(KindPlu);
    for (int n : {31, 32}) {
        EXPECT_EQ(sink.statusesOf(n), (std::vector<int>{14, 0})) << n;
        EXPECT_EQ(scales[n]->received(0x25).size(), 2u) << n;
        EXPECT_FALSE(isBusy(n));
    }
    for (int n : {33, 34, 35, 36}) {
        EXPECT_TRUE(sink.statusesOf(n).empty()) << n;
        EXPECT_EQ(scales[n]->connectionCount(), 0) << n;
    }
    // One build per served device, in device order; the skipped devices cause no build.
    EXPECT_EQ(records.builds, (std::vector<std::pair<int, int>>{{0, 31}, {0, 32}}));
}

TEST_P(UploaderTest, BusyDeviceIsSkippedByEveryJobButTheClock) {
    addScale(31), bind(31, 10);
    setBusy(31, true);
    for (int code : {KindPlu, KindDepartment, KindClearFiles, KindSalesReport}) {
        sink.clear();
        runJob(code);
        // A busy device gets status 24 alone, without a connection or a record build.
        EXPECT_EQ(sink.statusesOf(31), std::vector<int>{24}) << code;
    }
    EXPECT_EQ(scales[31]->connectionCount(), 0);
    EXPECT_TRUE(records.builds.empty());
    EXPECT_TRUE(isBusy(31)) << "a mark set elsewhere is left alone";

    sink.clear();
    // The clock job is the exception: it is served although the mark stays set.
    records.byKind[KindClock] = std::vector<QByteArray>{"000000FF000E0005032400001407"};
    runJob(KindClock);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 0}));
}

TEST_P(UploaderTest, UnreachableDeviceGets9WithoutConnectionAndLosesItsMark) {
    addScale(31), bind(31, 10);
    addScale(32), bind(32, 10);
    // Turned off so that only the per-test echo set below decides who answers.
    echo.answerAll = false;
    // Only device 32's address answers the echo test.
    test::ScriptedEchoTest onlySecond({ipOf(32)});
    records.byKind[KindPlu] = std::vector<QByteArray>{test::keyedRecord(1, 10)};
    core::JobRequest request;
    UploaderEnvironment environment{database(), settings, language, errors,       &records,
                                    onlySecond, &memory,  kUser,    std::nullopt, {}};
    TUploader(request, std::move(environment), sink).run();
    // 31 gets 14 then 9 with no connection made, and its busy mark is cleared afterwards.
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 9}));
    EXPECT_EQ(scales[31]->connectionCount(), 0);
    EXPECT_FALSE(isBusy(31));
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{14, 0}));
}

TEST_P(UploaderTest, FailedBuildOrExchangeGoesOnWithTheNextDevice) {
    for (int n : {31, 32, 33})
        addScale(n), bind(n, 10);
    records.byKind[KindPlu] = std::vector<QByteArray>{test::keyedRecord(1, 10)};
    // A failed build gives status 7 and no connection; the job goes on with device 32.
    records.byKindAndDevice[{KindPlu, 31}] = std::nullopt; // e.g. no PLU in its groups
    // Refusing every write five times makes the exchange fail with status 5.
    scales[32]->setFaults(ScaleFaults{.refuseEachWrite = 5});
    runJob(KindPlu);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 7}));
    EXPECT_EQ(scales[31]->connectionCount(), 0);
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{14, 5}));
    EXPECT_EQ(sink.statusesOf(33), (std::vector<int>{14, 0}));
    for (int n : {31, 32, 33})
        EXPECT_FALSE(isBusy(n)) << n;
}

TEST_P(UploaderTest, ClearFilesSendsOneClearPerSwitchedOnKind) {
    addScale(31, 0);
    addScale(32, 6); // SM-700: logotype file 0x37
    // Everything is switched off first, so only the two kinds turned on below produce clears.
    settings.UPLDFiles = {};
    for (bool* on :
         {&settings.UPLDFiles.SHP, &settings.UPLDFiles.DEP, &settings.UPLDFiles.MGR,
          &settings.UPLDFiles.ING, &settings.UPLDFiles.PRN, &settings.UPLDFiles.SCROLLMSG})
        *on = false;
    settings.UPLDFiles.COM = true;
    settings.UPLDFiles.LOG = true;
    // Device 32 refuses every clear five times.
    scales[32]->setFaults(ScaleFaults{.refuseClears = true});
    runJob(KindClearFiles);
    // Two kinds switched on give two clears; the logotype file depends on the type: 0x36 here,
    // 0x37 for the SM-700.
    EXPECT_EQ(requestsOf(31), (std::vector<QByteArray>{clear(0x25), clear(0x36)}));
    EXPECT_EQ(sink.statusesOf(31), std::vector<int>{0});
    // Both clears refused five times each: 0 all the same.
    const auto refused = requestsOf(32);
    // Two clears sent five times each make ten requests.
    ASSERT_EQ(refused.size(), 10u);
    EXPECT_EQ(refused.front(), clear(0x25));
    EXPECT_EQ(refused.back(), clear(0x37));
    // A status 5 for each refused clear, then 0 for the device, because refused clears do not fail
    // it.
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{5, 5, 0}));
    EXPECT_TRUE(records.builds.empty());
}

TEST_P(UploaderTest, LabelFormatsSendConstantsOnlyAfterTheFormats) {
    addScale(31), bind(31, 1);
    addScale(32), bind(32, 1);
    records.byKind[KindLabelFormat] = std::vector<QByteArray>{test::keyedRecord(1, 8)};
    records.byKind[KindLabelConstants] = std::vector<QByteArray>{test::keyedRecord(2, 8)};
    scales[32]->setFaults(ScaleFaults{.refuseEachWrite = 5});
    std::vector<bool> markedWhileBuilding;
    // Records, at each build, whether the device's busy mark is set, to show that building happens
    // under the mark.
    records.onBuild = [&](int, int device) { markedWhileBuilding.push_back(isBusy(device)); };
    runJob(KindLabelFormat);
    // Three builds: format and constants for 31, and the format only for 32.
    EXPECT_EQ(markedWhileBuilding, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(scales[31]->received(0x34).size(), 1u);
    EXPECT_EQ(scales[31]->received(0x38).size(), 1u);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 14, 0}));
    // The refused format write ends device 32 with 5, so its constants are never built or sent.
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{14, 5}));
    // 31 builds formats, then constants; 32 builds only its format.
    EXPECT_EQ(records.builds, (std::vector<std::pair<int, int>>{{1, 31}, {6, 31}, {1, 32}}));
}

TEST_P(UploaderTest, LogotypeAndPictureScrollChecks) {
    addScale(31, 6), bind(31, 4), bind(31, 21);
    addScale(32, 0), bind(32, 4), bind(32, 21);
    // A logotype that cannot be built ends the job for the devices after it.
    records.byKind[KindLogotype] = std::nullopt;
    runJob(KindLogotype);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 7}));
    EXPECT_TRUE(sink.statusesOf(32).empty());

    // Picture scroll passes over the SM-700 without any status; a device whose type
    // check fails (no keyboard layout row) gets 7.
    sink.clear();
    records.builds.clear();
    // Without its keyboard row, device 32 fails the picture scroll type check.
    sql("delete from ScaleKbrd where Num = ?", {32});
    runJob(KindPictureScroll);
    EXPECT_TRUE(sink.statusesOf(31).empty());
    EXPECT_EQ(sink.statusesOf(32), std::vector<int>{7});
    // Neither device reaches a build: 31 is passed over, and 32 fails before building.
    EXPECT_TRUE(records.builds.empty());
}

TEST_P(UploaderTest, ClockRecordGoesOutWithoutKeyAndLength) {
    ScaleSimulator& scale = addScale(31, 10);
    records.byKind[KindClock] = std::vector<QByteArray>{"000000FF000E0005032400001407"};
    runJob(KindClock);
    // The record is sent as the source gives it, with no key or length added in front.
    EXPECT_EQ(scale.received(0x4E),
              std::vector<QByteArray>{QByteArray::fromHex("000000FF000E0005032400001407")});
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 0}));
    // The builder is given the device type, 10 here.
    EXPECT_EQ(records.buildTypes, std::vector<int>{10});
}

TEST_P(UploaderTest, PasswordsAreBuiltOnceForAllDevices) {
    addScale(31);
    addScale(32, 7); // the 4600 packer receives passwords
    records.byKind[KindPasswords] = std::vector<QByteArray>{test::keyedRecord(1, 30)};
    runJob(KindPasswords);
    // One build serves both devices, including the type-7 packer.
    EXPECT_EQ(records.builds.size(), 1u);
    for (int n : {31, 32}) {
        EXPECT_EQ(scales[n]->received(0x4D).size(), 1u) << n;
        EXPECT_EQ(sink.statusesOf(n), std::vector<int>{0}) << n;
    }
}

TEST_P(UploaderTest, ClearPluOfTheSelectedDevice) {
    addScale(31);
    addScale(32);
    runJob(KindClearPlu, false, 32);
    EXPECT_EQ(requestsOf(32), std::vector<QByteArray>{clear(0x25)});
    EXPECT_EQ(scales[31]->connectionCount(), 0);
    // statuses() lists pairs of status and device: a single 0 for device 32, and nothing for 31.
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{0, 32}}));
}

TEST_P(UploaderTest, FailureInsideTheExchangeStillClearsTheMark) {
    addScale(31), bind(31, 10);
    records.throwOnKind = KindKeyboard; // built on the open link, with the mark set
    runJob(KindKeyboard);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 7}));
    EXPECT_FALSE(isBusy(31));
    // Waits up to five seconds for the simulator to count the connection the job opened.
    EXPECT_TRUE(scales[31]->waitForConnections(1, std::chrono::seconds(5)));
    EXPECT_EQ(scales[31]->connectionCount(), 1);
}

TEST_P(UploaderTest, DisableLockLeavesTheMarkAlone) {
    addScale(31), bind(31, 10);
    // With DisableLock the job does not set the busy mark, so it is still clear when the job ends.
    settings.Communication.DisableLock = true;
    records.byKind[KindPlu] = std::vector<QByteArray>{test::keyedRecord(1, 10)};
    runJob(KindPlu);
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{14, 0}));
    EXPECT_FALSE(isBusy(31));
}

TEST_P(UploaderTest, DeviceListErrorPosts7AndEndsTheJob) {
    addScale(31), bind(31, 10);
    // Without USERCNF the device list query fails.
    sql("drop table USERCNF");
    for (int code : {KindPlu, KindDepartment, KindSalesReport}) {
        sink.clear();
        runJob(code);
        // A single status 7 under device 0, with no per-device status: the job ends before
        // contacting any device.
        EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{7, 0}})) << code;
    }
    EXPECT_EQ(scales[31]->connectionCount(), 0);
}

TEST_P(UploaderTest, SalesReportIsClearedOnlyWhenReadToItsEnd) {
    const QByteArray first = QByteArray::fromHex("00000001AA");
    const QByteArray second = QByteArray::fromHex("00000002BB");
    // Two whole records, both read to the end, so the file is cleared.
    addScale(31).serveFile(0x26, {first, second});
    // A short second record makes the read fail, so the file is not cleared.
    addScale(32).serveFile(0x26, {first, QByteArray::fromHex("EE000002")});
    // An empty file still counts as read to its end: status 0 and a clear.
    addScale(33); // empty report file
    runJob(KindSalesReport, true);
    EXPECT_TRUE(records.autoReportSeen);
    // An automatic report posts 14 under device 0, for the job as a whole.
    EXPECT_EQ(sink.statusesOf(0), std::vector<int>{14});
    EXPECT_EQ(sink.statusesOf(31), std::vector<int>{0});
    EXPECT_EQ(sink.statusesOf(32), std::vector<int>{7});
    EXPECT_EQ(sink.statusesOf(33), std::vector<int>{0});
    EXPECT_EQ(requestsOf(31).back(), clear(0x26));
    EXPECT_EQ(requestsOf(33).back(), clear(0x26));
    EXPECT_NE(requestsOf(32).back(), clear(0x26)) << "an unread record must not be cleared";
    EXPECT_EQ(records.stored.size(), 2u); // both of 31; nothing of 32, whose read failed

    // Asked for by the user: nothing is cleared.
    for (auto& [n, scale] : scales)
        scale->clearLog();
    // A report the user asks for leaves every file on the scale: no 0xF2 request.
    runJob(KindSalesReport, false);
    for (auto& [n, scale] : scales)
        for (const auto& request : scale->requests())
            EXPECT_NE(request.command, 0xF2) << n;
}

// An automatic transaction report stores a scale's operator log with its
// sales and clears each file only when it was stored: a log not read to its
// end stays on the scale, the sales stored without it are cleared.
TEST_P(UploaderTest, EachFileIsClearedOnlyWhenItWasStored) {
    const QByteArray log = QByteArray::fromHex("0000000100");
    const QByteArray sale = QByteArray::fromHex("0000000700");
    ScaleSimulator& whole = addScale(31);
    whole.serveFile(0x1C, {log});
    whole.serveFile(0x2E, {sale});
    ScaleSimulator& broken = addScale(32);
    // A log record that cannot be read to its end.
    broken.serveFile(0x1C, {QByteArray::fromHex("EE00000100")});
    broken.serveFile(0x2E, {sale});
    // The operator log job only reads; the log is stored together with the transactions in the
    // next job.
    runJob(KindOperatorLog, true);
    EXPECT_TRUE(records.stored.empty()) << "the log waits for the sales";
    runJob(KindTransactions, true);
    // One status per job: operator log, then transactions.
    EXPECT_EQ(sink.statusesOf(31), (std::vector<int>{0, 0}));
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{7, 0}));
    const auto wholeRequests = requestsOf(31);
    EXPECT_EQ(std::vector<QByteArray>(wholeRequests.end() - 2, wholeRequests.end()),
              (std::vector<QByteArray>{clear(0x1C), clear(0x2E)}));
    std::vector<QByteArray> brokenClears;
    for (const QByteArray& request : requestsOf(32))
        if (request.at(0) == char(0xF2))
            brokenClears.push_back(request);
    EXPECT_EQ(brokenClears, std::vector<QByteArray>{clear(0x2E)})
        << "operator log not read completely: only the stored sales are cleared";
    // The unread log record is still on the broken scale.
    EXPECT_EQ(broken.servedFile(0x1C).size(), 1u);
    using Stored = std::tuple<int, int, QByteArray>;
    // In storing order: 31's log with its sales, then 32's sales without a log.
    EXPECT_EQ(records.stored, (std::vector<Stored>{{KindOperatorLog, 31, log},
                                                   {KindTransactions, 31, sale},
                                                   {KindTransactions, 32, sale}}));
}

// A record the database did not take (refused, or the connection dropped) fails
// the device: it says so with status 7, and its data stays on the scale for the
// next read. An operator log is stored with the sales that follow it, so it
// fails with them.
TEST_P(UploaderTest, AFailedStoreIsADeviceFailureAndNothingIsCleared) {
    const QByteArray stored = QByteArray::fromHex("0000000100");
    // A record the scripted source will not store.
    const QByteArray refused = QByteArray::fromHex("DD00000200");
    struct Case {
        const char* what;
        std::vector<QByteArray> records;
        bool commitFails;
        // One status per job, in the order the loop runs them.
        std::vector<int> statuses; // sales report, operator log, transactions
        std::vector<QByteArray> clears;
    } const cases[] = {
        // The transactions were stored whole without the refused log.
        {"a record refused", {stored, refused}, false, {7, 7, 0}, {clear(0x2E)}},
        {"nothing committed", {stored}, true, {7, 0, 7}, {}},
    };
    ScaleSimulator& scale = addScale(31);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the request log and serves the files again for each case, so the cases do not
        // see each other's clears.
        scale.clearLog();
        scale.serveFile(0x26, c.records);
        scale.serveFile(0x1C, c.records);
        scale.serveFile(0x2E, {stored});
        records.commitFails = c.commitFails;
        sink.clear();
        for (int code : {KindSalesReport, KindOperatorLog, KindTransactions})
            runJob(code, true);
        EXPECT_EQ(sink.statusesOf(31), c.statuses);
        std::vector<QByteArray> clears;
        for (const QByteArray& request : requestsOf(31))
            if (request.at(0) == char(0xF2))
                clears.push_back(request);
        EXPECT_EQ(clears, c.clears);
        // The mark is cleared even when the store fails.
        EXPECT_FALSE(isBusy(31));
    }
}

// Instantiates every test of the fixture once per database engine.
ZENDRA_ON_BOTH_ENGINES(UploaderTest);

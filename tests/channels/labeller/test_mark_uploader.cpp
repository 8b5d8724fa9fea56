// The labeller job against simulated labellers on both database engines: which
// PLUs go and are marked (only once accepted whole), what refusing, waiting,
// silent or vanishing labellers get, the suspension and restart, a stop request,
// the ingredient and clear jobs, and the report job with its totals library and
// a totals file it cannot read whole. Time-outs are shortened.
// Addresses 127.0.9.1-35.
#include "catalogue/operations/labeller_marks.h"
#include "channels/labeller/labeller_totals_file.h"
#include "channels/labeller/mark_uploader.h"

#include "devsim/labeller_simulator.h"
#include "localisation/language_convertor.h"
#include "scalelink/scale_test_support.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <thread>

using namespace zendra;
using namespace std::chrono_literals;
using channels::LabellerJobTimings;
using channels::LabellerTotalsLibrary;
using devsim::LabellerFaults;
using devsim::LabellerSimulator;

namespace {

// This is the product group given to every PLU made by addPlu, and addLabeller binds each labeller
// to it in WAAGLOAD.
constexpr int kGroup = 5;

// The timings are cut down so that failures show quickly. A zero suspension means a restart
// follows an error at once, and each of the three socket waits is two seconds.
LabellerJobTimings shortTimings() {
    LabellerJobTimings timings;
    timings.link.answerWait = 100ms;
    timings.link.waitLimit = 300ms;
    timings.socket = {2000ms, 2000ms, 2000ms};
    timings.suspension = 0ms;
    timings.totalsProgram = 5000ms;
    return timings;
}

// Stands in for the maker's library: checks the files it is given and answers
// with a prepared totals file.
class ScriptedTotals : public LabellerTotalsLibrary {
public:
    // command points at a buffer the caller owns, which must outlive this object. Each call
    // overwrites it.
    ScriptedTotals(QString directory, QByteArray answer, int result, QByteArray* command)
        : directory_(std::move(directory)), answer_(std::move(answer)), result_(result),
          command_(command) {}
    QString workDirectory() const override { return directory_; }
    // The command is recorded first. ttal.dat is written with the prepared answer only when the
    // result is zero, so a failing result leaves no totals file behind.
    int TCPIP_FIS(const QByteArray& command) override {
        *command_ = command;
        if (result_ == 0) {
            QFile file(QDir(directory_).filePath(QStringLiteral("ttal.dat")));
            // ASSERT cannot be used in a function that returns int, so a failed open is only
            // reported and the call goes on.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(answer_);
        }
        return result_;
    }

private:
    QString directory_;
    QByteArray answer_;
    int result_;
    QByteArray* command_;
};

// Every address answers the echo but the one named.
class EchoExcept : public supervision::EchoTest {
public:
    // An empty silent name matches no address, so every labeller answers.
    bool answers(const QString& ip) override { return ip != silent; }
    QString silent;
};

class MarkUploaderTest : public test::DatabaseTest {
protected:
    test::RecordingSink sink;
    EchoExcept echo;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    // Simulators are keyed by device number. The reference that addLabeller returns lives as long
    // as its map entry.
    std::map<int, std::unique_ptr<LabellerSimulator>> labellers;
    // This stays empty unless a report test installs a factory for a ScriptedTotals.
    std::function<std::unique_ptr<LabellerTotalsLibrary>()> totals;
    // runJob copies these into each job, so a test may change fields between runs.
    LabellerJobTimings timings = shortTimings();
    // This is passed to the job as the selected device. The clear job test sets it.
    std::optional<int> selected;

    // Simulators are destroyed before the base class tears the database down.
    void TearDown() override {
        labellers.clear();
        test::DatabaseTest::TearDown();
    }

    static QString ipOf(int number) { return QStringLiteral("127.0.9.%1").arg(number); }
    std::optional<std::vector<int>> chosen; // the devices a job is limited to

    // A labeller of the user, bound to the group; its simulator runs unless told not to.
    LabellerSimulator& addLabeller(int number, bool running = true) {
        // Each labeller gets a SETUP row (type 4, not busy, head width 60), a USERCNF row for user
        // 1 with upload active, and a WAAGLOAD row in kGroup.
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy, HDWidth) values (?, ?, 4, ?, 60)",
            {number, ipOf(number), false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)", {number, true});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, 10)", {kGroup, number});
        auto labeller = std::make_unique<LabellerSimulator>(ipOf(number));
        // When running is false, nothing listens at the labeller's address.
        if (running) {
            EXPECT_TRUE(labeller->start());
        }
        // Tests that clear labellers between cases take a fresh reference from the next
        // addLabeller.
        return *(labellers[number] = std::move(labeller));
    }
    // forLabellers is stored in UPLDMKR. The default price 12.5 appears in the first record as
    // K01250.
    void addPlu(int number, bool forLabellers = true, double price = 12.5) {
        sql("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, "
            "MRKR_BAR_TYPE, COMMODITY1, UPLDMKR, SELLDATE, SELLTIME) values (?, ?, ?, '2812345', "
            "0, "
            "0, 0, ?, ?, 0, 30)",
            {number, kGroup, price, QStringLiteral("Product %1").arg(number), forLabellers});
    }
    // The request and environment are built afresh from the fixture's current fields, and the job
    // runs to its end on this thread.
    void runJob(int code, bool autoReport = false) {
        core::JobRequest request;
        request.jobClass = core::JobClass::MarkUploader;
        request.jobCode = code;
        request.autoReport = autoReport;
        request.devices = chosen;
        channels::MarkUploaderEnvironment environment{database(), settings, language, errors, echo,
                                                      1,          selected, timings,  totals};
        channels::TMarkUploader job(request, std::move(environment), sink);
        job.run();
    }
    // Returns the PLUs marked as sent to the device, in ascending order so they compare directly.
    std::vector<int> markedPlus(int device) {
        std::vector<int> plus;
        QSqlQuery rows =
            sql("select PLUNUMBER from plu2mark where SCALE = ? order by PLUNUMBER", {device});
        while (rows.next())
            plus.push_back(rows.value(0).toInt());
        return plus;
    }
    // This is false as well when the device has no SETUP row.
    bool busy(int device) {
        QSqlQuery row = sql("select UPLDBusy from SETUP where NUM = ?", {device});
        return row.next() && row.value(0).toBool();
    }
    // Keeps the four-byte record type from the head of each record.
    static std::vector<QByteArray> commandsOf(const std::vector<QByteArray>& records) {
        std::vector<QByteArray> commands;
        for (const QByteArray& record : records)
            commands.push_back(record.left(4));
        return commands;
    }
};

} // namespace

// PLUs 10 and 12 go as six records each, in the same type order, and 11 is left out by its flag.
// Statuses 14 then 0 frame a successful session.
TEST_P(MarkUploaderTest, SendsMarkedPlusOnceAndAgainAfterTheMarksAreReset) {
    LabellerSimulator& labeller = addLabeller(1);
    addPlu(10);
    addPlu(11, false); // not for labellers
    addPlu(12);
    runJob(0);
    EXPECT_EQ(sink.statusesOf(1), (std::vector<int>{14, 0}));
    const auto records = labeller.records();
    ASSERT_EQ(records.size(), 12u);
    EXPECT_EQ(
        records[0],
        "WAAA000010\tB0005\tC28\tD1\tE012345\tF0\tJ1\tG22\tH1\tI1\tL0\tK01250\tU1\tV01\tW0\t");
    // The name laid out for a 58 mm label on a 60 mm head: one line in the large font.
    EXPECT_EQ(records[3], "WADA000010\tB0\tC22\tDProduct 10\t");
    EXPECT_EQ(records[4], "WAZA000010\tH1\tI06\t");
    EXPECT_EQ(commandsOf(records),
              (std::vector<QByteArray>{"WAAA", "WAGA", "WAWA", "WADA", "WAZA", "WAXA", "WAAA",
                                       "WAGA", "WAWA", "WADA", "WAZA", "WAXA"}));
    EXPECT_TRUE(labeller.waitForSessions(1, 5s)) << "the session ends with EOT";
    EXPECT_EQ(markedPlus(1), (std::vector<int>{10, 12}));
    EXPECT_FALSE(busy(1));
    // Progress: the number of records first, the last position and PLU at the end.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
    std::uint32_t lastPlu = 0;
    // The PLU count is carried in the upper 16 bits of wParam.
    for (const auto& n : sink.all()) {
        if (n.message == platform::UM_PROGRESS)
            progress.emplace_back(n.wParam >> 16, n.lParam);
        if (n.message == platform::UM_CURRENT_RECORD)
            lastPlu = n.wParam;
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(std::uint32_t(12), std::uint32_t(12)));
    EXPECT_EQ(progress.back(), std::make_pair(std::uint32_t(13), std::uint32_t(12)));
    EXPECT_EQ(lastPlu, 12u);

    // Everything marked: done without a connection.
    sink.clear();
    runJob(0);
    EXPECT_EQ(sink.statusesOf(1), (std::vector<int>{14, 0}));
    // There is still one connection in all: with every PLU marked, the job never connects.
    EXPECT_EQ(labeller.connectionCount(), 1);

    // "Reset markirator flag" empties the marks: everything goes again.
    const catalogue::OperationContext context{connection(), settings, errors, language};
    ASSERT_TRUE(catalogue::LabellerMarks(context).ClearAllMarks());
    runJob(0);
    // A second connection brings twelve more records, both PLUs again, now that the marks are
    // cleared.
    EXPECT_EQ(labeller.records().size(), 24u);
    EXPECT_EQ(labeller.connectionCount(), 2);
    EXPECT_TRUE(errors.reports().empty());
}

// With GroupToDVC, PLU 100000 goes as 0 and is skipped without failing the job. Only one PLU's six
// records arrive, numbered 000001.
TEST_P(MarkUploaderTest, PluWhoseDeviceNumberIsZeroIsSkippedAndTheNextOneSent) {
    settings.Communication.GroupToDVC = true;
    LabellerSimulator& labeller = addLabeller(2);
    addPlu(100000); // becomes 0
    addPlu(100001); // becomes 1
    runJob(0);
    EXPECT_EQ(sink.statusesOf(2), (std::vector<int>{14, 0}));
    const auto records = labeller.records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_TRUE(records[0].startsWith("WAAA000001\t"));
    // The mark names the catalogue's PLU, so the next upload finds it marked.
    EXPECT_EQ(markedPlus(2), std::vector<int>{100001});
    // The second run opens no connection, because 100001 is marked and 100000 is still skipped.
    runJob(0);
    EXPECT_EQ(labeller.connectionCount(), 1);
}

// A job for chosen labellers reaches those alone: the others get no record, no
// status and no PLU marked as sent.
TEST_P(MarkUploaderTest, JobForChosenLabellersLeavesTheOthersAlone) {
    addPlu(20);
    for (const int number : {3, 4, 5})
        addLabeller(number);
    // The job is limited to device 4 of the three.
    chosen = std::vector{4};
    runJob(0);
    EXPECT_EQ(sink.statusesOf(4), (std::vector<int>{14, 0}));
    EXPECT_EQ(markedPlus(4), std::vector<int>{20});
    for (const int other : {3, 5}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(sink.statusesOf(other).empty());
        EXPECT_TRUE(labellers[other]->records().empty());
        EXPECT_TRUE(markedPlus(other).empty());
    }
}

// Each case pairs a faulty labeller with a healthy one. The faulty one must end with its own
// status and must not stay busy. The healthy one must still get both PLUs, twelve records. The
// status is 5 for refusals, silence, garbage or an early EOT, 1 for a dropped connection, 2 when
// nothing listens and 9 when the echo fails.
TEST_P(MarkUploaderTest, FailingLabellersGetTheirStatusAndTheNextOneIsServed) {
    const struct {
        const char* name;
        LabellerFaults faults;
        bool running;
        bool answersEcho;
        int status;
        std::chrono::milliseconds answerWait = 100ms;
    } cases[] = {
        {"refuses every frame", {.nakEveryFrame = true}, true, true, 5},
        {"waits for ever", {.waitForever = true}, true, true, 5},
        {"never answers the enquiry", {.ignoreEnquiry = true}, true, true, 5, 5ms},
        {"answers garbage", {.garbage = true}, true, true, 5},
        {"EOT mid-session", {.eotAfterFrames = 3}, true, true, 5},
        {"drops the connection", {.dropAfterFrames = 3}, true, true, 1},
        {"nobody listens", {}, false, true, 2},
        {"no echo", {}, true, false, 9},
    };
    addPlu(20);
    addPlu(21);
    // Each case takes fresh device numbers, and so fresh addresses.
    int number = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tables and simulators are emptied so that each case starts with no labellers and no
        // marks.
        sql("delete from SETUP");
        sql("delete from WAAGLOAD");
        sql("delete from plu2mark");
        labellers.clear();
        sink.clear();
        const int faulty = number++;
        const int healthy = number++;
        LabellerSimulator& bad = addLabeller(faulty, c.running);
        bad.setFaults(c.faults);
        addLabeller(healthy);
        echo.silent = c.answersEcho ? QString() : ipOf(faulty);
        timings.link.answerWait = c.answerWait; // a hundred time-outs in half a second
        timings.errorLimit = 1;                 // errors shown at once, without suspension
        runJob(0);
        EXPECT_EQ(sink.statusesOf(faulty), (std::vector<int>{14, c.status}));
        EXPECT_EQ(sink.statusesOf(healthy), (std::vector<int>{14, 0}));
        EXPECT_FALSE(busy(faulty));
        EXPECT_EQ(labellers[healthy]->records().size(), 12u);
    }
}

// The dropped first connection brings status 26, then a second 14 and a 0 after the restart. The
// first session sends six frames. The second sends both PLUs, so 6 + 12 = 18 records, starting
// again at PLU 30.
TEST_P(MarkUploaderTest, AnErrorSuspendsAndTheRestartSendsWhatWasNotAcknowledged) {
    LabellerSimulator& labeller = addLabeller(21);
    // The first connection ends after the sixth frame (the first PLU's last):
    // its acknowledgement never comes.
    labeller.setFaults({.dropAfterFrames = 6, .faultyConnections = 1});
    addPlu(30);
    addPlu(31);
    runJob(0);
    EXPECT_EQ(sink.statusesOf(21), (std::vector<int>{14, 26, 14, 0}));
    // Unacknowledged, PLU 30 was not marked and went again with PLU 31.
    const auto records = labeller.records();
    ASSERT_EQ(records.size(), 18u);
    EXPECT_TRUE(records[6].startsWith("WAAA000030\t"));
    EXPECT_TRUE(records[12].startsWith("WAAA000031\t"));
    EXPECT_EQ(markedPlus(21), (std::vector<int>{30, 31}));
    EXPECT_FALSE(busy(21));
}

// nakAfterFrames takes acceptedFrames. Either five frames are accepted and the sixth, WAXA, is
// refused, or six are accepted and the seventh, WAYA, is refused.
TEST_P(MarkUploaderTest, APluIsMarkedOnlyWhenTheLabellerAcceptedItsLastRecord) {
    // PLU 31 changed (an import removed its mark); the labeller refuses its last
    // record in the first session. Only PLU 31 may go again, and the others keep
    // their marks.
    const struct {
        const char* what;
        bool multiTexts; // a seventh record, "WAYA", after the marking "WAXA"
        int acceptedFrames;
    } cases[] = {{"WAXA refused", false, 5}, {"WAYA refused", true, 6}};
    addPlu(30);
    addPlu(31);
    addPlu(32);
    int number = 34;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        sql("delete from SETUP");
        sql("delete from WAAGLOAD");
        // TPLU2 is emptied so that the multi-text row exists only in the second case.
        sql("delete from TPLU2");
        labellers.clear();
        LabellerSimulator& labeller = addLabeller(number);
        labeller.setFaults({.nakAfterFrames = c.acceptedFrames, .faultyConnections = 1});
        if (c.multiTexts)
            sql("insert into TPLU2 (PLUNUMBER, MULTI1TYPE, MULTI1DATA) values (31, 1, 'x')");
        // PLUs 30 and 32 start out marked for this device, and 31 does not.
        for (int plu : {30, 32})
            sql("insert into plu2mark (PLUNUMBER, SCALE) values (?, ?)", {plu, number});
        runJob(0);
        EXPECT_EQ(sink.statusesOf(number), (std::vector<int>{14, 26, 14, 0}));
        const auto records = labeller.records();
        const std::size_t perPlu = c.multiTexts ? 7 : 6;
        // Only accepted frames are recorded. That is the first session's accepted frames plus all
        // of PLU 31 sent again: 5 + 6 = 11, or 6 + 7 = 13.
        ASSERT_EQ(records.size(), std::size_t(c.acceptedFrames) + perPlu);
        // Every record in both sessions belongs to PLU 31. PLUs 30 and 32 never go.
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(records[i].startsWith(QByteArray("WA")) && records[i].mid(4, 6) == "000031")
                << records[i].constData();
        EXPECT_EQ(markedPlus(number), (std::vector<int>{30, 31, 32}));
        ++number;
    }
}

// The job is built here rather than by runJob so that another thread can stop it. Without the stop
// taking effect, run would sit out the whole 60 s suspension.
TEST_P(MarkUploaderTest, AStopRequestEndsTheSuspensionAndTheErrorIsShown) {
    LabellerSimulator& labeller = addLabeller(22);
    labeller.setFaults({.nakEveryFrame = true});
    addPlu(30);
    timings.suspension = 60s;
    core::JobRequest request;
    request.jobClass = core::JobClass::MarkUploader;
    channels::MarkUploaderEnvironment environment{database(), settings, language, errors, echo,
                                                  1,          selected, timings,  totals};
    channels::TMarkUploader job(request, std::move(environment), sink);
    std::thread stopper([&] {
        // Once the job is suspended, the interrupt command stops it.
        for (int i = 0; i < 2000 && sink.statusesOf(22).size() < 2; ++i)
            std::this_thread::sleep_for(5ms);
        job.requestStop();
    });
    job.run();
    stopper.join();
    // No restart after a stop.
    EXPECT_EQ(sink.statusesOf(22), (std::vector<int>{14, 26}));
    // There is only one connection: no restart follows the stop.
    EXPECT_EQ(labeller.connectionCount(), 1);
}

// Labeller 33 comes after the silent one, so a stop during the silent session must keep 33 from
// ever being contacted.
TEST_P(MarkUploaderTest, AStopEndsTheSessionInProgressAndTheLabellersLeft) {
    LabellerSimulator& silent = addLabeller(32);
    silent.setFaults({.ignoreEnquiry = true}); // a hundred 100 ms time-outs: 10 s
    LabellerSimulator& next = addLabeller(33);
    addPlu(30);
    core::JobRequest request;
    request.jobClass = core::JobClass::MarkUploader;
    channels::MarkUploaderEnvironment environment{database(), settings, language, errors, echo,
                                                  1,          selected, timings,  totals};
    channels::TMarkUploader job(request, std::move(environment), sink);
    std::chrono::steady_clock::time_point stopped;
    // The stop comes 200 ms after the silent labeller's first connection, while its session is
    // still under way.
    std::thread stopper([&] {
        for (int i = 0; i < 2000 && silent.connectionCount() == 0; ++i)
            std::this_thread::sleep_for(5ms);
        std::this_thread::sleep_for(200ms);
        stopped = std::chrono::steady_clock::now();
        job.requestStop();
    });
    job.run();
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    // The job must end within 2 s of the stop, far short of the ten seconds of time-outs.
    EXPECT_LT(ended - stopped, 2s);
    EXPECT_EQ(sink.statusesOf(32), (std::vector<int>{14, 22}));
    // Labeller 33 gets only status 22, with no 14, since its session never began.
    EXPECT_EQ(sink.statusesOf(33), std::vector<int>{22});
    EXPECT_EQ(next.connectionCount(), 0);
    EXPECT_TRUE(markedPlus(32).empty());
    EXPECT_FALSE(busy(32));
}

// Ingredients are taken by reference from TINGR, not from the PLU. With no PLU naming an
// ingredient, the first run ends in status 23.
TEST_P(MarkUploaderTest, IngredientJobSendsTextsOfTheChosenSource) {
    using catalogue::FieldFlag;
    LabellerSimulator& labeller = addLabeller(23);
    settings.fieldFlags[std::size_t(FieldFlag::IngredientsByRef)] = true;
    settings.fieldFlags[std::size_t(FieldFlag::IngredientsInPlu)] = false;
    settings.Markirator.TextCentered = true;
    runJob(9);
    EXPECT_EQ(sink.statusesOf(23), (std::vector<int>{14, 23})) << "no ingredient for the labeller";

    addPlu(40);
    // PLU 40 refers to ingredient 7. Its four names go out as two records, three in the first and
    // the fourth in the second.
    sql("update TPLU set nINGRED = 7 where PLUNUMBER = 40");
    sql("insert into TINGR (INGRNUMBER, INGRNAME1, INGRNAME2, INGRNAME3, INGRNAME4) values (7, "
        "'a', 'b', 'c', 'd')");
    sink.clear();
    runJob(9);
    EXPECT_EQ(sink.statusesOf(23), (std::vector<int>{14, 0}));
    EXPECT_EQ(labeller.records(), (std::vector<QByteArray>{"WARA0007\tB0\tE0\tFa\tG0\tHb\tI0\tJc\t",
                                                           "WARA0007\tB1\tE0\tFd\t"}));
}

// Code 13 with a selected labeller sends five records and reports a single status 0, with no 14
// before it.
TEST_P(MarkUploaderTest, ClearJobSendsTheFiveClearRecordsToTheSelectedLabeller) {
    LabellerSimulator& labeller = addLabeller(24);
    selected = 24;
    runJob(13);
    EXPECT_EQ(sink.statusesOf(24), std::vector<int>{0});
    EXPECT_EQ(labeller.records(),
              (std::vector<QByteArray>{"DAAA1\t", "DARA1\t", "DAWA1\t", "DAGA1\t", "DADA1\t"}));
}

// Code 8 is run with autoReport. The scripted library answers with two RBAA lines around a header
// line, written into the work directory where an empty ttal.dat already lies.
TEST_P(MarkUploaderTest, ReportJobStoresTotalsThenResetsThem) {
    LabellerSimulator& labeller = addLabeller(25);
    const QString work = environment().root() + QStringLiteral("/fis");
    ASSERT_TRUE(QDir().mkpath(work));
    QFile(work + QStringLiteral("/ttal.dat")).open(QIODevice::WriteOnly); // left from before
    QByteArray command;
    const QByteArray answer = "RBAA42\tB0\tC3\tD1250\tE19990\tI1\tJ0\tK5000\tL0\r\n"
                              "header line\r\n"
                              "RBAA43\tB0\tC2\tD500\tE7500\tL0\r\n";
    totals = [&] { return std::make_unique<ScriptedTotals>(work, answer, 0, &command); };
    runJob(8, true);
    // Device number 25 appears as "01:25".
    EXPECT_EQ(command, "R3 01:25 TTAL.DAT RBA");
    EXPECT_EQ(sink.statusesOf(25), (std::vector<int>{0, 0}));
    // After the totals are stored, the labeller gets exactly one record, "DBA0\t".
    EXPECT_EQ(labeller.records(), std::vector<QByteArray>{"DBA0\t"});
    // Both RBAA lines become Report rows flagged AutoReport, and the header line gives no row.
    QSqlQuery rows = sql("select Scale, PLU, Quantity, Weight, Price, AutoReport from Report "
                         "order by PLU");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 25);
    EXPECT_EQ(rows.value(1).toInt(), 42);
    EXPECT_EQ(rows.value(2).toInt(), 4);
    EXPECT_DOUBLE_EQ(rows.value(3).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(rows.value(4).toDouble(), 24.99);
    EXPECT_TRUE(rows.value(5).toBool());
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(1).toInt(), 43);
    EXPECT_FALSE(rows.next());
    // The files the library is given.
    auto content = [&](const char* name) {
        QFile file(work + QLatin1Char('/') + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    // These are the files the job prepared in the library's work directory before calling it. The
    // address file keeps the labeller's address up to its last dot.
    EXPECT_EQ(content("commode"), "0:9600:E:8:1:0:4:4:4:2:20:09:20\r\n");
    EXPECT_EQ(content("fis3d_ip.ini"), "127.0.9.\r\n");
    EXPECT_EQ(content("comlog"), "");
    EXPECT_TRUE(content("tcp-ip_fis.avi").startsWith("RIFF"));
}

// One bad line after a good one spoils the whole file. The statuses are 7 and 1001, no Report row
// is stored, not even for the good line, and no reset record goes out.
TEST_P(MarkUploaderTest, TotalsNotReadableWholeAreNeitherStoredNorReset) {
    LabellerSimulator& labeller = addLabeller(27);
    const QString work = environment().root() + QStringLiteral("/fis");
    ASSERT_TRUE(QDir().mkpath(work));
    const QByteArray good = "RBAA42\tB0\tC3\tD1250\tE19990\tI1\tJ0\tK5000\tL0\r\n";
    const struct {
        const char* what;
        QByteArray line;
    } cases[] = {
        {"comma decimals", "RBAA43\tB0\tC2\tD0,500\tE7,500\tL0\r\n"},
        {"no number", "RBAAxx\tB0\tC1\r\n"},
        {"beyond the range of totals", "RBAA43\tB0\tC2\tD1000000000001\tE1\tL0\r\n"},
        {"beyond 64 bits", "RBAA43\tB0\tC2\tD1\tE9223372036854775808\tL0\r\n"},
        {"second amount out of range", "RBAA43\tC2\tD1\tE1\tK-1000000000001\tL0\r\n"},
    };
    QByteArray command;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        const QByteArray answer = good + c.line;
        // The factory captures answer and command by reference. That holds because runJob finishes
        // the job within this iteration.
        totals = [&] { return std::make_unique<ScriptedTotals>(work, answer, 0, &command); };
        runJob(8);
        EXPECT_EQ(sink.statusCodes(), (std::vector<int>{7, 1001}));
        EXPECT_TRUE(labeller.records().empty()) << "the labeller keeps its totals";
        EXPECT_FALSE(busy(27));
        QSqlQuery count = sql("select count(*) from Report");
        ASSERT_TRUE(count.next());
        EXPECT_EQ(count.value(0).toInt(), 0);
    }
}

// Every way of getting no totals must end the same way: status 4 for the labeller and 1001
// overall, no reset record, and no Report row even after all five cases.
TEST_P(MarkUploaderTest, UnreadTotalsGiveStatusFourAndNoReset) {
    LabellerSimulator& labeller = addLabeller(26);
    const QString work = environment().root() + QStringLiteral("/fis");
    ASSERT_TRUE(QDir().mkpath(work));
    QByteArray command;
    const struct {
        const char* name;
        QString program;
        bool scripted;
    } cases[] = {
        {"the library fails", {}, true},
        {"no totals program is set", {}, false},
        {"the program hangs", QStringLiteral("/bin/sh -c 'exec sleep 30'"), false},
        {"the program is missing", QStringLiteral("/nonexistent/totals"), false},
        {"the program fails", QStringLiteral("/bin/false"), false},
    };
    // A 300 ms limit ends the hanging program quickly.
    timings.totalsProgram = 300ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        settings.Markirator.TotalsProgram = c.program;
        // Without a factory, the program named in the settings is run. Only the first case uses a
        // scripted library, which returns 3 and writes no ttal.dat.
        totals = nullptr;
        if (c.scripted)
            totals = [&] { return std::make_unique<ScriptedTotals>(work, "", 3, &command); };
        runJob(8);
        EXPECT_EQ(sink.statusesOf(26), std::vector<int>{4});
        EXPECT_EQ(sink.statusCodes(), (std::vector<int>{4, 1001}));
        EXPECT_TRUE(labeller.records().empty());
        EXPECT_FALSE(busy(26));
    }
    QSqlQuery count = sql("select count(*) from Report");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

// Each TEST_P is instantiated for both database engines.
ZENDRA_ON_BOTH_ENGINES(MarkUploaderTest);

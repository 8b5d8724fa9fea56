// The HI-700 job against simulated labellers on both engines: templates checked
// at creation, PLUs in batches of 80 as five documents each, catalogue values on
// the device, refusing, silent and dropping devices, replies in several segments,
// broken templates, busy and unreachable devices, the clear and ingredient jobs,
// the log files, the job's summary counts and the engine's job factory.
// Addresses 127.0.7.x.
#include "channels/hi700/hi700.h"
#include "channels/hi700/hi700_documents.h"
#include "channels/hi700/hi700_templates.h"
#include "channels/job_factory.h"
#include "core/notification_handler.h"

#include "devsim/hi700_simulator.h"
#include "platform/paths.h"
#include "scalelink/scale_test_support.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace zendra;
using namespace std::chrono_literals;
using channels::Hi700Environment;
using channels::THi700;
using devsim::Hi700Faults;
using devsim::Hi700Simulator;

namespace {

// The part of the refusal reason that texts are matched against with contains(); kRefusedReply
// below is the whole refusal reply, which the job shows unchanged as a text, as
// RepliesInSeveralSegmentsAreJudgedWhole expects.
const QString kRefused = QStringLiteral("\"Error\" Reason=\"document refused\"");
const QString kRefusedReply =
    QStringLiteral("<?xml version=\"1.0\"?><Reply Result=\"Error\" Reason=\"document refused\"/>");

// Every TEST_P below runs once for each engine listed at the end of the file, each time with a
// fresh database, a fresh work directory and its own simulators.
class Hi700JobTest : public test::DatabaseTest {
protected:
    // Records every notification the job emits; texts(), statusesOf() and shown() all read from
    // it, and tests call clear() between runs.
    test::RecordingSink sink;
    // answerAll is set in SetUp, so every device counts as reachable;
    // BusyAndUnreachableDevicesAreSkipped builds its own ScriptedEchoTest that answers for two
    // addresses only.
    test::ScriptedEchoTest echo;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    QTemporaryDir work;
    // SilentOrDroppingDeviceFailsTheTransfer lowers the receive timeout to 300 ms before it adds
    // its device, so the silent case ends within that wait.
    platform::TcpTimeouts timeouts{2000ms, 5000ms, 5000ms};
    std::chrono::milliseconds replyGap = 300ms; // the rest of a reply that is not XML
    // Owns each simulator under its device number, and addDevice returns references into it;
    // TearDown clears it before the database fixture tears down.
    std::map<int, std::unique_ptr<Hi700Simulator>> devices;
    // makeJob copies this into request.devices; only JobForChosenDevicesLeavesTheOthersAlone sets
    // it.
    std::optional<std::vector<int>> chosen; // the devices a job is limited to

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
        // Each test starts with the full shipped template set under the work directory's hi700
        // folder; tests that break a template change that copy only.
        ASSERT_TRUE(channels::hi700::installShippedTemplates(work.path()));
    }
    void TearDown() override {
        devices.clear();
        test::DatabaseTest::TearDown();
    }

    // Device n listens at 127.0.7.n, and addDevice stores the same address in SETUP.IP, so the job
    // reaches the matching simulator.
    QString ipOf(int number) const { return QStringLiteral("127.0.7.%1").arg(number); }
    QString logDir() const { return work.path() + QStringLiteral("/logs"); }

    // A HI-700 with group `group` bound, active for user 1, and its simulator.
    Hi700Simulator& addDevice(int number, int group = 1, int type = 12) {
        // Three rows make a device eligible: SETUP with UPLDBusy false, USERCNF marking it active
        // for user 1 (the user environment() passes), and WAAGLOAD binding the group to it.
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, ?, ?)",
            {number, ipOf(number), type, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)", {number, true});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, 10)", {group, number});
        auto device = std::make_unique<Hi700Simulator>(ipOf(number));
        // A simulator that fails to start only fails the expectation; the test goes on and its own
        // checks then fail.
        EXPECT_TRUE(device->start());
        // Adding the same number twice would replace, and so destroy, the earlier simulator.
        return *(devices[number] = std::move(device));
    }
    void addPlu(int number, int group = 1, const QString& name = QStringLiteral("Goods")) {
        // Every PLU gets price 1.25 and EAN data 2100042000004; CatalogueValuesReachTheDevice
        // checks both on the device.
        sql("insert into TPLU (PLUNUMBER, WGRP, BAR_TYPE, COMMODITY1, UNITPRICE, EANDATA, "
            "GOODSTYPE) values (?, ?, 0, ?, 1.25, '2100042000004', 0)",
            {number, group, name});
    }
    // PLUs are numbered 1 to count, all in one transaction, so 201 PLUs are inserted with a single
    // commit.
    void addPlus(int count, int group = 1) {
        sql("begin");
        for (int n = 1; n <= count; ++n)
            addPlu(n, group);
        sql("commit");
    }
    bool busy(int number) {
        QSqlQuery query = sql("select UPLDBusy from SETUP where NUM = ?", {number});
        // A device with no SETUP row counts as not busy.
        return query.next() && query.value(0).toBool();
    }

    // The selected device goes here, not into the request; the clear job (code 13) uses it to pick
    // the single device it serves.
    Hi700Environment environment(std::optional<int> selected = std::nullopt) {
        return Hi700Environment{database(), settings,    language, errors(), echo,  1,
                                selected,   work.path(), logDir(), timeouts, false, replyGap};
    }
    // The request carries the class, the code and `chosen`; the job reports to `sink`.
    std::unique_ptr<THi700> makeJob(int code, std::optional<int> selected = std::nullopt) {
        core::JobRequest request;
        request.jobClass = core::JobClass::Hi700;
        request.jobCode = code;
        request.devices = chosen;
        return std::make_unique<THi700>(request, environment(selected), sink);
    }
    void runJob(int code, std::optional<int> selected = std::nullopt) {
        makeJob(code, selected)->run();
    }

    // Status notifications with code 1001 carry the job's messages; they are kept in the order
    // they were sent.
    std::vector<QString> texts() const {
        std::vector<QString> result;
        for (const auto& n : sink.all())
            if (n.message == platform::UM_STATUS && platform::statusCodeOf(n) == 1001)
                result.push_back(n.text);
        return result;
    }
    bool hasText(const QString& text) const {
        for (const QString& t : texts())
            if (t.contains(text))
                return true;
        return false;
    }
    // Joins all texts, one per line, for failure output.
    std::string textsDump() const {
        std::string all;
        for (const QString& t : texts())
            all += t.toStdString() + "\n";
        return all;
    }
    // A missing or unreadable file gives an empty string, so contains() checks on a log that was
    // never written simply fail.
    QString fileText(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What the user is shown of the notifications so far, framed as the engine
    // frames a job: the lines and the summary counts.
    struct Shown {
        QStringList lines;
        core::JobSummary summary;
    };
    // Replays an opening status notification and then everything recorded so far through a fresh
    // NotificationHandler, so the summary counts come from the same handling the user would see.
    Shown shown() const {
        struct Lines : core::NotificationView {
            QStringList lines;
            void addLine(const QString& line) override { lines << line; }
        } view;
        core::SystemClock clock;
        core::NotificationHandler handler(language, view, {}, clock);
        handler.handle(platform::statusNotification(33, 0, 0));
        for (const auto& n : sink.all())
            handler.handle(n);
        return {view.lines, handler.jobSummary()};
    }
};

// (table, rows) of the documents from `from` on.
std::vector<std::pair<QString, int>> shapes(const std::vector<devsim::Hi700Document>& documents,
                                            std::size_t from = 0) {
    // Starting at `from` lets a test skip the clear commands and fixed files at the head of the
    // list.
    std::vector<std::pair<QString, int>> result;
    for (std::size_t i = from; i < documents.size(); ++i)
        result.emplace_back(documents[i].table, documents[i].rows);
    return result;
}

} // namespace

// With Text.xml gone, each of the three job codes must report it, emit no status for the device,
// never connect and write no log.
TEST_P(Hi700JobTest, MissingTemplateIsReportedAndNothingIsSent) {
    Hi700Simulator& device = addDevice(1);
    addPlus(3);
    ASSERT_TRUE(QFile::remove(work.path() + QStringLiteral("/hi700/Text.xml")));
    for (int code : {0, 9, 13}) {
        sink.clear();
        auto job = makeJob(code, 1);
        EXPECT_FALSE(job->templatesFound());
        job->run();
        // The missing file is the only text each run shows; sink is cleared at the top of each
        // pass, so earlier codes do not count.
        EXPECT_EQ(texts(),
                  std::vector<QString>{QStringLiteral("Не хватает шаблона hi700/Text.xml")});
        EXPECT_TRUE(sink.statusesOf(1).empty()) << code;
    }
    EXPECT_EQ(device.connectionCount(), 0);
    EXPECT_FALSE(QFile::exists(logDir() + QStringLiteral("/1_Hi700.log")));
}

// 161 PLUs at 80 per batch make batches of 80, 80 and 1; with 2 clear commands and 3 fixed files
// that is 2 + 3 + 3 × 5 = 20 documents.
TEST_P(Hi700JobTest, PlusGoInBatchesOf80AsFiveDocumentsEach) {
    Hi700Simulator& device = addDevice(2);
    addPlus(161);
    runJob(0);
    EXPECT_EQ(sink.statusesOf(2), (std::vector<int>{1002, 14, 0})) << textsDump();

    const auto documents = device.documents();
    ASSERT_EQ(documents.size(), 2u + 3u + 15u);
    EXPECT_EQ(documents[0].root, "DeSelectOnly");
    EXPECT_EQ(documents[1].root, "Delete");
    EXPECT_EQ(documents[1].rootAttributes.value("set"), "newplu");
    // Documents 2 to 4 are the shipped fixed templates, sent byte for byte.
    EXPECT_EQ(documents[2].bytes, channels::hi700::shippedTemplate("Code128.xml"));
    EXPECT_EQ(documents[3].bytes, channels::hi700::shippedTemplate("AiXml.xml"));
    EXPECT_EQ(documents[4].bytes, channels::hi700::shippedTemplate("AiXmlFields.xml"));
    std::vector<std::pair<QString, int>> expected;
    // Each batch is three plu documents of `count` rows, a totals document of twice `count` and a
    // barcodes document of `count`; the last batch is therefore 1, 1, 1, 2, 1.
    for (int count : {80, 80, 1})
        for (auto [table, rows] : std::vector<std::pair<const char*, int>>{{"plu", count},
                                                                           {"plu", count},
                                                                           {"plu", count},
                                                                           {"totals", 2 * count},
                                                                           {"barcodes", count}})
            expected.emplace_back(QString::fromLatin1(table), rows);
    EXPECT_EQ(shapes(documents, 5), expected);
    for (const auto& document : documents)
        EXPECT_TRUE(document.accepted);

    QSet<QString> numbers;
    for (const auto& row : device.rows("plu"))
        numbers.insert(row.value("PLUnumber"));
    // The three plu documents carry distinct numbers, 3 × 161 = 483 in all: PLU 161 appears as
    // 161, and PLUs 80 and 161 also as 1000080 and 2000161, in the second and third documents.
    EXPECT_EQ(numbers.size(), 3 * 161);
    for (const char* n : {"1", "161", "1000080", "2000161"})
        EXPECT_TRUE(numbers.contains(QLatin1String(n))) << n;

    // Progress: the count, then after each batch the device took; the last PLU ends it.
    const auto records = sink.paramsOf(platform::UM_CURRENT_RECORD);
    // One record notification after each batch the device accepted, giving the running total.
    EXPECT_EQ(records, (std::vector<std::uint32_t>{80, 160, 161}));
    std::vector<std::uint32_t> progress;
    for (const auto& n : sink.all())
        if (n.message == platform::UM_PROGRESS) {
            progress.push_back(n.lParam);
            EXPECT_EQ(n.device, 2u);
        }
    // The total comes first (161), then the running count after each batch, then 0 at the end;
    // every progress notification names device 2.
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{161, 80, 160, 161, 0}));
    const core::JobSummary summary = shown().summary;
    EXPECT_EQ(summary.devicesLoaded, 1);
    EXPECT_EQ(summary.devicesFailed, 0);
    EXPECT_EQ(summary.recordsSent, 161u);

    // The copies of the last batch lie in the work directory.
    const char* files[] = {"PLU0.xml", "PLU1.xml", "PLU2.xml", "Totals.xml", "Ean13.xml"};
    for (std::size_t i = 0; i < 5; ++i) {
        QFile copy(work.path() + QLatin1Char('/') + QLatin1String(files[i]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << files[i];
        EXPECT_EQ(copy.readAll(), documents[documents.size() - 5 + i].bytes) << files[i];
    }

    // The job log holds the progress lines; 2_Hi700.log holds a line per PLU, checked for PLU 161.
    const QString progressLog = fileText(logDir() + QStringLiteral("/1_Hi700.log"));
    for (const char* line :
         {"Clear PLU list started...", "Всего будет загружено товаров - 161",
          "Порция товаров - 80 штук подготовлена. Отправка ...", "Остаток данных. Отправка ...",
          "Завершена \"Подготовка шаблонов\"", " procedure UploadPLU finished",
          "Загрузка объекта ЗАВЕРШЕНА\" Время выполнения - "})
        EXPECT_TRUE(progressLog.contains(QString::fromUtf8(line))) << line;
    const QString pluLog = fileText(logDir() + QStringLiteral("/2_Hi700.log"));
    EXPECT_TRUE(pluLog.contains(QStringLiteral("| 161\t\tPLU №161")));
    // The job clears the busy mark it set on the device.
    EXPECT_FALSE(busy(2));
}

TEST_P(Hi700JobTest, CatalogueValuesReachTheDevice) {
    Hi700Simulator& device = addDevice(3);
    // The control character \x01 must be dropped and the XML special characters kept as text; the
    // log counts 3 skipped characters for this run.
    addPlu(42, 1, QStringLiteral("Tom & \"Jerry\"; <best>\x01"));
    addPlu(43);
    // PLU 42's tare code 3 matches the RecR row below, whose weight 015 becomes Tare; PLU 43's
    // code 9 has no row, so the template's 0 stays.
    sql("update TPLU set PLUTARE = 3, SELLDATE = 12, GOODSTYPE = 1, L1Format = 20 where "
        "PLUNUMBER = 42");
    sql("update TPLU set PLUTARE = 9, EANDATA = '1234' where PLUNUMBER = 43");
    sql("insert into RecR (TareTab, WghTare, Name) values ('3', '015', 'Box')");
    // These values surface as weight limits 250 and 1500 (0.25 and 1.5 times 1000), BarType 7,
    // Reset_Value 2.5 with Reset_Value2 12, Restart_Time 30 and Label_Copies 2.
    sql("insert into TPLU2 (PLUNUMBER, MINWEIGHT, MAXWEIGHT, HI700ResetOnCount, "
        "HI700ResetValue, HI700RestartTime, HI700LabelCopies, HI700BarcodeFormat, "
        "HI700ResetValue2) values (42, 0.25, 1.5, ?, 2.5, 30, 2, 7, 12)",
        {true});
    // With this setting the label format follows L1Format: PLU 42 with 20 gets f4.fmt, PLU 43
    // keeps f1.fmt.
    settings.Markirator.Hi700LabelFormatFromPLU = true;
    runJob(0);
    EXPECT_EQ(sink.statusesOf(3), (std::vector<int>{1002, 14, 0})) << textsDump();

    const auto plu = device.rows("plu");
    // Two PLUs times three plu documents; rows 0 and 1 are PLUs 42 and 43 of the first document.
    ASSERT_EQ(plu.size(), 6u);
    devsim::Hi700Row p42 = plu[0];
    EXPECT_EQ(p42["PLUnumber"], "42");
    EXPECT_EQ(p42["Commodityname1"], "Tom & \"Jerry\"; <best>");
    EXPECT_EQ(p42["Tare"], "015");
    EXPECT_EQ(p42["Bestbeforedate"], "12");
    EXPECT_EQ(p42["Unitprice"], "1.25");
    EXPECT_EQ(p42["Minweightlimit"], "250");
    EXPECT_EQ(p42["Maxweightlimit"], "1500");
    EXPECT_EQ(p42["Labelformatname"], "f4.fmt");
    devsim::Hi700Row p43 = plu[1];
    EXPECT_EQ(p43["PLUnumber"], "43");
    EXPECT_EQ(p43["Tare"], "0") << "no such tare: the template's value stays";
    EXPECT_EQ(p43["Labelformatname"], "f1.fmt");

    const auto totals = device.rows("totals");
    // Two totals rows per PLU: rows 0 and 1 for PLU 42, then PLU 43 with the defaults FALSE and 1.
    ASSERT_EQ(totals.size(), 4u);
    devsim::Hi700Row t42 = totals[0];
    EXPECT_EQ(t42["PLU"], "1000042");
    EXPECT_EQ(t42["Reset_Value"], "2.5");
    EXPECT_EQ(t42["Restart_Time"], "30");
    EXPECT_EQ(t42["Reset_On_Count"], "TRUE");
    EXPECT_EQ(t42["Label_Copies"], "2");
    EXPECT_EQ(t42["Stop_Infeed"], "TRUE");
    EXPECT_EQ(totals[1].value("Reset_Value"), "12");
    EXPECT_EQ(totals[2].value("Reset_On_Count"), "FALSE");
    EXPECT_EQ(totals[2].value("Label_Copies"), "1");

    std::vector<devsim::Hi700Row> barcodes;
    for (const auto& row : device.rows("barcodes"))
        if (row.value("BarcodeRecordNumber") != "1000001") // the fixed Code128 record
            barcodes.push_back(row);
    ASSERT_EQ(barcodes.size(), 2u);
    EXPECT_EQ(barcodes[0].value("BarType"), "7");
    // 21 matches the first two digits of PLU 42's EAN data 2100042000004; PLU 43's EAN data 1234
    // leaves the template's empty value.
    EXPECT_EQ(barcodes[0].value("CountryCode"), "21");
    EXPECT_EQ(barcodes[1].value("CountryCode"), "") << "the template's value stays";

    EXPECT_TRUE(fileText(logDir() + QStringLiteral("/1_Hi700.log"))
                    .contains(QStringLiteral("Пропущено символов, недопустимых в XML - 3")));
}

// Each case sets faults on the first device only and runs the whole job for both devices, with one
// PLU.
TEST_P(Hi700JobTest, RefusedDocumentsAreSentSixTimes) {
    struct Case {
        const char* name;
        Hi700Faults faults;
        std::size_t documents;         // sent to the first device
        std::vector<int> statuses;     // of the first device
        std::vector<QString> messages; // texts, in order
        bool secondServed;
        int loaded, failed; // devices, in the job's summary
    } cases[] = {
        {"PLU0 refused every time",
         {false, 0, 6},
         5 + 6,
         {1002, 14},
         {kRefused, QStringLiteral("Не удалось загрузить товары на устройство")},
         true,
         1,
         1},
        {"PLU0 refused once", {false, 6}, 5 + 1 + 5, {1002, 14, 0}, {}, true, 2, 0},
        {"every document refused",
         {true},
         6 + 6 + 6,
         {1002},
         {kRefused, QStringLiteral("Не удалось загрузить hi700/Code128.xml")},
         false,
         0,
         1},
    };
    // Each loop pass clears the sink and both simulators' logs, so the counts concern that run
    // alone.
    Hi700Simulator& first = addDevice(4);
    Hi700Simulator& second = addDevice(5);
    addPlu(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        first.clearLog();
        second.clearLog();
        first.setFaults(c.faults);
        runJob(0);
        // For example, "PLU0 refused once" gives 5 + 1 + 5 = 11: the clear commands and fixed
        // files, the refused PLU0, then the whole batch of five.
        EXPECT_EQ(first.documents().size(), c.documents);
        EXPECT_EQ(sink.statusesOf(4), c.statuses);
        const auto shown = texts();
        ASSERT_EQ(shown.size(), c.messages.size()) << textsDump();
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i].contains(c.messages[i])) << shown[i].toStdString();
        // In the first two cases the second device is still served; when every document is refused
        // it receives nothing.
        EXPECT_EQ(!second.documents().empty(), c.secondServed);
        const core::JobSummary summary = Hi700JobTest::shown().summary;
        EXPECT_EQ(summary.devicesLoaded, c.loaded);
        EXPECT_EQ(summary.devicesFailed, c.failed);
        EXPECT_FALSE(busy(4));
        EXPECT_FALSE(busy(5));
    }
    // A refused PLU0 is sent six times whole.
    first.clearLog();
    first.setFaults({false, 0, 6});
    runJob(0);
    const auto documents = first.documents();
    ASSERT_EQ(documents.size(), 11u);
    for (std::size_t i = 5; i < 11; ++i)
        EXPECT_EQ(documents[i].bytes, documents[5].bytes);
}

TEST_P(Hi700JobTest, SilentOrDroppingDeviceFailsTheTransfer) {
    // Lowered so a device that never answers fails within 300 ms rather than the fixture's longer
    // wait.
    timeouts.receive = 300ms;
    Hi700Simulator& device = addDevice(6);
    addPlus(100); // PLU0 of 80 PLUs takes several segments
    struct Case {
        const char* name;
        Hi700Faults faults;
        QString message;
    } cases[] = {
        {"silent", {false, 0, 0, true}, QStringLiteral("Не удалось загрузить hi700/Code128.xml")},
        {"drops the connection in PLU0",
         {false, 0, 0, false, 6},
         QStringLiteral("Не удалось загрузить товары на устройство")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        device.clearLog();
        device.setFaults(c.faults);
        runJob(0);
        const auto statuses = sink.statusesOf(6);
        // Status 3 or 4 marks the failed transfer; which of them appears is not checked, only that
        // one does and that 0 never does.
        EXPECT_TRUE(std::count(statuses.begin(), statuses.end(), 3) +
                        std::count(statuses.begin(), statuses.end(), 4) >
                    0);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0), 0);
        EXPECT_TRUE(hasText(c.message)) << textsDump();
        EXPECT_FALSE(busy(6));
    }
}

// Each reply comes in three segments 40 ms apart; the job must wait for the whole reply before it
// judges it, and sends each document once unless refused.
TEST_P(Hi700JobTest, RepliesInSeveralSegmentsAreJudgedWhole) {
    Hi700Simulator& device = addDevice(18);
    addPlus(3);
    struct Case {
        const char* name;
        int rejectFrom;
        std::size_t documents;
        std::vector<int> statuses;
        QString message;
    } cases[] = {
        {"every document accepted", 0, 2 + 3 + 5, {1002, 14, 0}, {}},
        {"AiXml.xml refused",
         4,
         3 + 6,
         {1002},
         QStringLiteral("Не удалось загрузить hi700/AiXml.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hi700Faults faults;
        faults.rejectFrom = c.rejectFrom;
        faults.replySegments = 3;
        faults.segmentPauseMs = 40;
        device.setFaults(faults);
        device.clearLog();
        sink.clear();
        runJob(0);
        EXPECT_EQ(device.documents().size(), c.documents) << "each document is sent once";
        EXPECT_EQ(sink.statusesOf(18), c.statuses) << textsDump();
        if (!c.message.isEmpty()) {
            // The whole refusal reply must appear as one text, then the failure message.
            EXPECT_EQ(texts(), (std::vector<QString>{kRefusedReply, c.message}));
        }
        EXPECT_FALSE(busy(18));
    }
}

// The refusal carries escape sequences and a CR LF; Code128.xml, the third document, is refused
// each of its six times.
TEST_P(Hi700JobTest, DeviceRepliesCannotActOnTerminalsOrLogs) {
    Hi700Simulator& device = addDevice(19);
    addPlu(1);
    Hi700Faults faults;
    faults.rejectFrom = 3; // Code128.xml, six times
    faults.refusal = "\x1b]0;owned\x07\x1b[2J\r\nforged line";
    device.setFaults(faults);
    runJob(0);
    // Control characters must appear as \x escapes, CR and LF included, in both the log and the
    // shown lines.
    const QString escaped = QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J\\x0d\\x0aforged line");
    const QString log = fileText(logDir() + QStringLiteral("/1_Hi700.log"));
    EXPECT_TRUE(log.contains(escaped)) << log.toStdString();
    const QStringList lines = shown().lines;
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(escaped));
    // Neither the log nor the shown lines may keep any control character other than CR or LF.
    for (const QString& text : {log, lines.join(QString())})
        for (const QChar c : text)
            EXPECT_FALSE(c.unicode() < 0x20 && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                << int(c.unicode());
    EXPECT_FALSE(log.contains(QStringLiteral("\r\nforged")));
}

// A first run fills the device with 9 plu rows; each broken template must then stop the job before
// it connects, so the rows stay.
TEST_P(Hi700JobTest, BrokenOrEmptyTemplatesLeaveTheDeviceAsItWas) {
    Hi700Simulator& device = addDevice(7);
    addPlus(3);
    runJob(0);
    ASSERT_EQ(device.rows("plu").size(), 9u);
    const int connections = device.connectionCount();
    struct Case {
        const char* file;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"PLU1.xml", "<Write><DATAPACKET><ROWDATA/></DATAPACKET></Write>",
         QStringLiteral("Не найден шаблонный элемент ROW для шаблона hi700/PLU1.xml")},
        {"Totals.xml", "<Write><DATAPACKET><ROWDATA>",
         QStringLiteral("Ошибка шаблона загрузки шаблона hi700/Totals.xml")},
        {"PLU0.xml",
         "<Write><DATAPACKET><ROWDATA><ROW x:PLUnumber=\"0\"/></ROWDATA></DATAPACKET></Write>",
         QStringLiteral("Ошибка шаблона загрузки шаблона hi700/PLU0.xml")},
        {"Code128.xml", "", QStringLiteral("Ошибка открытия файла hi700/Code128.xml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = work.path() + QStringLiteral("/hi700/") + QLatin1String(c.file);
        const QByteArray original = channels::hi700::shippedTemplate(QLatin1String(c.file));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        sink.clear();
        runJob(0);
        // Checked before the connection: the device keeps what it had.
        EXPECT_EQ(device.connectionCount(), connections);
        EXPECT_EQ(device.rows("plu").size(), 9u);
        EXPECT_TRUE(hasText(c.message)) << textsDump();
        const auto statuses = sink.statusesOf(7);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0), 0);
        EXPECT_EQ(shown().summary.devicesFailed, 1);
        EXPECT_FALSE(busy(7));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Restore the shipped template, so the next case breaks only its own file.
        file.write(original);
    }
}

// A job for chosen devices connects to those alone.
TEST_P(Hi700JobTest, JobForChosenDevicesLeavesTheOthersAlone) {
    for (const int number : {8, 9, 10})
        addDevice(number);
    addPlu(1);
    // Only device 9 is in the request; 8 and 10 are bound and active as well.
    chosen = std::vector{9};
    runJob(0);
    EXPECT_EQ(sink.statusesOf(9), (std::vector<int>{1002, 14, 0}));
    EXPECT_EQ(devices[9]->connectionCount(), 1);
    for (const int other : {8, 10}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(sink.statusesOf(other).empty());
        EXPECT_EQ(devices[other]->connectionCount(), 0);
    }
}

TEST_P(Hi700JobTest, BusyAndUnreachableDevicesAreSkipped) {
    Hi700Simulator& marked = addDevice(8);
    Hi700Simulator& away = addDevice(9);
    Hi700Simulator& ready = addDevice(10);
    addPlu(1);
    // Device 8 is marked busy, and device 9 is left out of the addresses the echo test answers
    // for.
    sql("update SETUP set UPLDBusy = ? where NUM = 8", {true});
    echo.answerAll = false;
    test::ScriptedEchoTest only({ipOf(8), ipOf(10)});
    core::JobRequest request;
    request.jobCode = 0;
    THi700(request,
           Hi700Environment{database(), settings, language, errors(), only, 1, std::nullopt,
                            work.path(), logDir(), timeouts, false},
           sink)
        .run();
    // 24 for the busy device, 9 for the unreachable one; neither is connected to, and the busy
    // mark on 8 is not cleared.
    EXPECT_EQ(sink.statusesOf(8), (std::vector<int>{1002, 24}));
    EXPECT_EQ(sink.statusesOf(9), (std::vector<int>{1002, 9}));
    EXPECT_EQ(sink.statusesOf(10), (std::vector<int>{1002, 14, 0}));
    EXPECT_EQ(marked.connectionCount() + away.connectionCount(), 0);
    EXPECT_EQ(ready.connectionCount(), 1);
    EXPECT_TRUE(busy(8)) << "another workstation's mark stays";
    EXPECT_FALSE(busy(9));
    EXPECT_FALSE(busy(10));
}

TEST_P(Hi700JobTest, ConnectionAndDatabaseFailuresHaveTheirStatus) {
    addPlu(1);
    // Status 1: an address that is no dotted IPv4 address; 2: nothing listens.
    for (const auto& [number, ip] : std::vector<std::pair<int, QString>>{
             {15, QStringLiteral("127.0.7")}, {16, QStringLiteral("127.0.7.16")}}) {
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, 12, ?)",
            {number, ip, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)", {number, true});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, ?, 10)", {number});
    }
    runJob(0);
    EXPECT_EQ(sink.statusesOf(15), (std::vector<int>{1002, 1}));
    EXPECT_EQ(sink.statusesOf(16), (std::vector<int>{1002, 2}));
    EXPECT_FALSE(busy(15));
    EXPECT_FALSE(busy(16));

    // Status 7 with the database's message when the PLUs cannot be read.
    Hi700Simulator& device = addDevice(17);
    // Unbinding 15 and 16 leaves only 17 in the second run.
    sql("delete from WAAGLOAD where WAGNum in (15, 16)");
    // Dropping RecR makes reading the PLUs fail after the 5 documents that need no catalogue data
    // have been sent; status 7 follows with a non-empty message.
    sql("drop table RecR");
    sink.clear();
    runJob(0);
    EXPECT_EQ(sink.statusesOf(17), (std::vector<int>{1002, 7}));
    ASSERT_FALSE(texts().empty());
    EXPECT_FALSE(texts().back().isEmpty());
    EXPECT_EQ(device.documents().size(), 5u);
    EXPECT_FALSE(busy(17));
}

TEST_P(Hi700JobTest, StopRequestEndsTheUploadBeforeItsPlus) {
    Hi700Simulator& device = addDevice(11);
    addPlus(10);
    auto job = makeJob(0);
    // A stop requested before run() lets the clear commands and fixed files go, then ends with
    // status 22 before any PLU.
    job->requestStop();
    job->run();
    EXPECT_EQ(sink.statusesOf(11), (std::vector<int>{1002, 14, 22}));
    EXPECT_EQ(device.documents().size(), 5u) << "clear commands and the fixed files only";
    EXPECT_FALSE(busy(11));
}

TEST_P(Hi700JobTest, ClearJobEmptiesTheSelectedDevicesPluList) {
    Hi700Simulator& device = addDevice(12);
    addDevice(13); // bound too, but not selected
    // Code 13 with device 12 selected: only the deselect and delete commands are sent, and the
    // unselected device 13 gets nothing.
    runJob(13, 12);
    EXPECT_EQ(sink.statusesOf(12), (std::vector<int>{1002, 0}));
    const auto documents = device.documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0].bytes, channels::hi700::deselectCommand());
    EXPECT_EQ(documents[1].bytes, channels::hi700::deleteNewPluCommand());
    EXPECT_TRUE(devices[13]->documents().empty());
    EXPECT_TRUE(sink.statusesOf(13).empty());

    sink.clear();
    // The second document, the Delete, is refused: no status 0 follows, only the failure text.
    device.setFaults({false, 0, 2}); // the Delete is refused
    runJob(13, 12);
    EXPECT_EQ(sink.statusesOf(12), (std::vector<int>{1002}));
    EXPECT_EQ(texts().back(), QStringLiteral("Не удалось очистить таблицу NewPLU"));
    EXPECT_FALSE(busy(12));

    sink.clear();
    // With no device selected, the clear job emits no notification at all.
    runJob(13, std::nullopt);
    EXPECT_TRUE(sink.all().empty());
}

// Code 9 sends ingredients: 201 PLUs make documents of 200 and 1 rows.
TEST_P(Hi700JobTest, IngredientsGoInDocumentsOf200Rows) {
    Hi700Simulator& device = addDevice(14);
    addPlus(201);
    // In this row the semicolon becomes a comma, the double quotes become single quotes, and four
    // CR LF pairs follow the text; INGRNAME6 lands in Name2.
    sql("update TPLU set INGRNAME1 = ?, INGRNAME6 = ? where PLUNUMBER = 7",
        {QStringLiteral("salt; \"sea\" & herbs"), QStringLiteral("water")});
    runJob(9);
    EXPECT_EQ(sink.statusesOf(14), (std::vector<int>{1002, 14, 0})) << textsDump();
    EXPECT_EQ(shapes(device.documents()),
              (std::vector<std::pair<QString, int>>{{"ingredients", 200}, {"ingredients", 1}}));
    const auto rows = device.rows("ingredients");
    ASSERT_EQ(rows.size(), 201u);
    EXPECT_EQ(rows[6].value("Number"), "7");
    EXPECT_EQ(rows[6].value("Name1"), "salt, 'sea' & herbs\r\n\r\n\r\n\r\n");
    EXPECT_EQ(rows[6].value("Name2"), "water\r\n\r\n\r\n\r\n");
    // The file holds the last document, the single remaining row.
    EXPECT_EQ(fileText(work.path() + QStringLiteral("/ingr_res.xml")).count("<ROW "), 1);
    EXPECT_EQ(shown().summary.recordsSent, 201u);
    EXPECT_FALSE(busy(14));

    sink.clear();
    device.clearLog();
    // An empty Ingredients.xml is reported after status 14 and sends nothing.
    QFile empty(work.path() + QStringLiteral("/hi700/Ingredients.xml"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    runJob(9);
    EXPECT_EQ(texts(), std::vector<QString>{
                           QStringLiteral("Нет шаблона или шаблон пустой:hi700/Ingredients.xml")});
    EXPECT_EQ(sink.statusesOf(14), (std::vector<int>{1002, 14}));
    EXPECT_TRUE(device.documents().empty());
    EXPECT_FALSE(busy(14));
}

TEST_P(Hi700JobTest, LargeLogFilesAreStartedAfresh) {
    QDir().mkpath(logDir());
    // One file one byte over the limit, one exactly at it; building the job alone restarts only
    // the larger one.
    const qint64 sizes[] = {channels::kHi700LogLimit + 1, channels::kHi700LogLimit};
    const char* names[] = {"1_Hi700.log", "2_Hi700.log"};
    for (int i = 0; i < 2; ++i) {
        QFile file(logDir() + QLatin1Char('/') + QLatin1String(names[i]));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(sizes[i]));
    }
    makeJob(0);
    EXPECT_LT(QFileInfo(logDir() + QStringLiteral("/1_Hi700.log")).size(), 1000);
    EXPECT_GT(QFileInfo(logDir() + QStringLiteral("/2_Hi700.log")).size(),
              channels::kHi700LogLimit);
}

TEST_P(Hi700JobTest, EngineFactoryMakesTheJobWithTheShippedTemplates) {
    // User 1 and selected device 12 come from the lambdas; the job's templates are looked up in
    // the platform data directory.
    channels::ChannelEnvironment environment{
        database(),       [this] { return settings; },           language, errors(), nullptr, echo,
        [] { return 1; }, [] { return std::optional<int>(12); }, {}};
    channels::ChannelJobFactory factory(environment);
    core::JobRequest request;
    request.jobClass = core::JobClass::Hi700;
    request.jobCode = 13;
    const auto job = factory.create(request, sink);
    auto* hi700 = dynamic_cast<THi700*>(job.get());
    ASSERT_NE(hi700, nullptr);
    EXPECT_TRUE(hi700->templatesFound());
    EXPECT_TRUE(channels::hi700::missingTemplates(platform::dataDir()).isEmpty());
    // No device 12 is configured, so the clear job has nothing to serve and emits nothing.
    job->run(); // device 12 does not exist: nothing to serve
    EXPECT_TRUE(sink.all().empty());
}

// The shipped templates are copied into an empty work directory; every listed file then reads back
// equal to the shipped one, and all but Ingredients.xml parse as well-formed.
TEST(Hi700Templates, ShippedSetGoesOnlyIntoAWorkDirectoryWithoutOne) {
    QTemporaryDir work;
    ASSERT_TRUE(channels::hi700::installShippedTemplates(work.path()));
    EXPECT_TRUE(channels::hi700::missingTemplates(work.path()).isEmpty());
    for (const char* file : channels::hi700::kTemplateFiles) {
        QByteArray bytes;
        ASSERT_TRUE(channels::hi700::readTemplate(work.path(), QLatin1String(file), &bytes));
        EXPECT_FALSE(bytes.isEmpty()) << file;
        EXPECT_EQ(bytes, channels::hi700::shippedTemplate(QLatin1String(file)));
        if (QLatin1String(file) != QLatin1String("Ingredients.xml")) {
            EXPECT_TRUE(Hi700Simulator::parse(bytes, nullptr).wellFormed) << file;
        }
    }

    // The installation's own files are left as they are.
    const QString dir = channels::hi700::templateDir(work.path());
    // The file is changed and Text.xml removed; installing again must keep the changed PLU0.xml
    // and must not restore Text.xml, which is then reported missing.
    QFile own(dir + QStringLiteral("/PLU0.xml"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("own");
    own.close();
    ASSERT_TRUE(QFile::remove(dir + QStringLiteral("/Text.xml")));
    ASSERT_TRUE(channels::hi700::installShippedTemplates(work.path()));
    QByteArray bytes;
    ASSERT_TRUE(channels::hi700::readTemplate(work.path(), QStringLiteral("PLU0.xml"), &bytes));
    EXPECT_EQ(bytes, "own");
    EXPECT_EQ(channels::hi700::missingTemplates(work.path()),
              QStringList{QStringLiteral("hi700/Text.xml")});
}

// Runs every Hi700JobTest test on SQLite and on PostgreSQL, named by the engine.
INSTANTIATE_TEST_SUITE_P(Engines, Hi700JobTest,
                         ::testing::Values(catalogue::Engine::SQLite,
                                           catalogue::Engine::PostgreSQL),
                         test::engineName);

// The HI-700 job against simulated labellers on both engines: templates checked
// at creation, PLUs in batches of 80 as five documents each, catalogue values on
// the device, refusing, silent and dropping devices, broken templates, busy and
// unreachable devices, the clear and ingredient jobs, the log files and the
// engine's job factory. Addresses 127.0.7.x.
#include "channels/hi700/hi700.h"
#include "channels/hi700/hi700_templates.h"
#include "channels/job_factory.h"

#include "../scalelink/scale_test_support.h"
#include "devsim/hi700_simulator.h"
#include "platform/paths.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zendra;
using namespace std::chrono_literals;
using channels::Hi700Environment;
using channels::THi700;
using devsim::Hi700Faults;
using devsim::Hi700Simulator;

namespace {

const QString kRefused = QStringLiteral("\"Error\" Reason=\"document refused\"");

// Fixture for the HI-700 job tests. INSTANTIATE_TEST_SUITE_P at the end runs it once per database
// engine. Each test gets its own temporary work directory holding the shipped templates, and keeps
// its simulators in `devices` by device number.
class Hi700JobTest : public test::DatabaseTest {
protected:
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    QTemporaryDir work;
    platform::TcpTimeouts timeouts{2000ms, 5000ms, 5000ms};
    // Owns every simulator a test starts. It is emptied in TearDown before the database goes, so
    // no simulator outlives the rows describing it.
    std::map<int, std::unique_ptr<Hi700Simulator>> devices;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        // Set before any job exists, because environment() hands this same echo object to every
        // job made later.
        echo.answerAll = true;
        // Templates are installed under the work directory (hi700/Text.xml among them). A failure
        // here aborts the test before any device is added.
        ASSERT_TRUE(channels::hi700::installShippedTemplates(work.path()));
    }
    void TearDown() override {
        devices.clear();
        test::DatabaseTest::TearDown();
    }

    QString ipOf(int number) const { return QStringLiteral("127.0.7.%1").arg(number); }
    QString logDir() const { return work.path() + QStringLiteral("/logs"); }

    // A HI-700 with group `group` bound, active for user 1, and its simulator.
    Hi700Simulator& addDevice(int number, int group = 1, int type = 12) {
        // Three rows make a device usable: SETUP with UPLDBusy false, USERCNF making it
        // upload-active for user 1, and WAAGLOAD binding object `group` to it with ObjTAG 10.
        sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, ?, ?)",
            {number, ipOf(number), type, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)", {number, true});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, 10)", {group, number});
        auto device = std::make_unique<Hi700Simulator>(ipOf(number));
        EXPECT_TRUE(device->start());
        // The returned reference lives only as long as the map entry. Adding the same number twice
        // destroys the first simulator and leaves earlier references dangling.
        return *(devices[number] = std::move(device));
    }
    void addPlu(int number, int group = 1, const QString& name = QStringLiteral("Goods")) {
        // Every PLU gets the same price 1.25 and the same EAN data; only the number, group and
        // name differ.
        sql("insert into TPLU (PLUNUMBER, WGRP, BAR_TYPE, COMMODITY1, UNITPRICE, EANDATA, "
            "GOODSTYPE) values (?, ?, 0, ?, 1.25, '2100042000004', 0)",
            {number, group, name});
    }
    void addPlus(int count, int group = 1) {
        // Wrapping the inserts in one transaction keeps the 161-row setup of the batching test
        // short on both engines.
        sql("begin");
        for (int n = 1; n <= count; ++n)
            addPlu(n, group);
        sql("commit");
    }
    bool busy(int number) {
        QSqlQuery query = sql("select UPLDBusy from SETUP where NUM = ?", {number});
        // A number with no SETUP row counts as not busy.
        return query.next() && query.value(0).toBool();
    }

    // Built anew for each job from the fixture's members, so a job sees the settings, timeouts and
    // log directory as they stand when it is made. The user argument is 1, matching addDevice's
    // USERCNF rows.
    Hi700Environment environment(std::optional<int> selected = std::nullopt) {
        return Hi700Environment{database(), settings,    language, errors(), echo, 1,
                                selected,   work.path(), logDir(), timeouts, false};
    }
    // Only the class and code are set; the other request fields keep their defaults.
    std::unique_ptr<THi700> makeJob(int code, std::optional<int> selected = std::nullopt) {
        core::JobRequest request;
        request.jobClass = core::JobClass::Hi700;
        request.jobCode = code;
        return std::make_unique<THi700>(request, environment(selected), sink);
    }
    // The job is destroyed as soon as run() returns.
    void runJob(int code, std::optional<int> selected = std::nullopt) {
        makeJob(code, selected)->run();
    }

    // Keeps only UM_STATUS notifications with status code 1001 and collects their text. Device
    // statuses such as 1002, 14 and 0 are read through sink.statusesOf instead.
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
    std::string textsDump() const {
        std::string all;
        for (const QString& t : texts())
            all += t.toStdString() + "\n";
        return all;
    }
    QString fileText(const QString& path) const {
        QFile file(path);
        // Gives an empty string when the file cannot be opened, so the contains() checks on a
        // missing log fail rather than crash.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// (table, rows) of the documents from `from` on.
std::vector<std::pair<QString, int>> shapes(const std::vector<devsim::Hi700Document>& documents,
                                            std::size_t from = 0) {
    // `from` lets a test skip the opening control and template documents and compare only the
    // batch documents.
    std::vector<std::pair<QString, int>> result;
    for (std::size_t i = from; i < documents.size(); ++i)
        result.emplace_back(documents[i].table, documents[i].rows);
    return result;
}

} // namespace

TEST_P(Hi700JobTest, MissingTemplateIsReportedAndNothingIsSent) {
    Hi700Simulator& device = addDevice(1);
    addPlus(3);
    ASSERT_TRUE(QFile::remove(work.path() + QStringLiteral("/hi700/Text.xml")));
    for (int code : {0, 9, 13}) {
        // Cleared each round, so texts() and statusesOf(1) hold only the current job's output.
        sink.clear();
        auto job = makeJob(code, 1);
        EXPECT_FALSE(job->templatesFound());
        job->run();
        EXPECT_EQ(texts(),
                  std::vector<QString>{QStringLiteral("Не хватает шаблона hi700/Text.xml")});
        EXPECT_TRUE(sink.statusesOf(1).empty()) << code;
    }
    // None of the three jobs may open a connection, and none may write the progress log.
    EXPECT_EQ(device.connectionCount(), 0);
    EXPECT_FALSE(QFile::exists(logDir() + QStringLiteral("/1_Hi700.log")));
}

TEST_P(Hi700JobTest, PlusGoInBatchesOf80AsFiveDocumentsEach) {
    Hi700Simulator& device = addDevice(2);
    addPlus(161);
    runJob(0);
    EXPECT_EQ(sink.statusesOf(2), (std::vector<int>{1002, 14, 0})) << textsDump();

    const auto documents = device.documents();
    // Twenty documents: two opening ones (DeSelectOnly, then Delete of set newplu), three shipped
    // templates, then 3 batches × 5 documents = 15.
    ASSERT_EQ(documents.size(), 2u + 3u + 15u);
    EXPECT_EQ(documents[0].root, "DeSelectOnly");
    EXPECT_EQ(documents[1].root, "Delete");
    EXPECT_EQ(documents[1].rootAttributes.value("set"), "newplu");
    EXPECT_EQ(documents[2].bytes, channels::hi700::shippedTemplate("Code128.xml"));
    EXPECT_EQ(documents[3].bytes, channels::hi700::shippedTemplate("AiXml.xml"));
    EXPECT_EQ(documents[4].bytes, channels::hi700::shippedTemplate("AiXmlFields.xml"));
    std::vector<std::pair<QString, int>> expected;
    // Each batch sends three plu documents of `count` rows, a totals document with twice as many
    // rows, and a barcodes document. For the final batch of 1 that is 1, 1, 1, 2, 1.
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
    // The set must hold 483 distinct numbers, so the three plu documents number each PLU
    // differently; 161 and 2000161 both appear, for example.
    EXPECT_EQ(numbers.size(), 3 * 161);
    for (const char* n : {"1", "161", "1000080", "2000161"})
        EXPECT_TRUE(numbers.contains(QLatin1String(n))) << n;

    // Progress: the count, then after each full batch; the last PLU ends it.
    const auto records = sink.paramsOf(platform::UM_CURRENT_RECORD);
    EXPECT_EQ(records, (std::vector<std::uint32_t>{80, 160, 161}));
    std::vector<std::uint32_t> progress;
    for (const auto& n : sink.all())
        if (n.message == platform::UM_PROGRESS)
            progress.push_back(n.lParam);
    // Unlike UM_CURRENT_RECORD, progress never reaches 161: after 80 and 160 it ends with 0.
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{161, 80, 160, 0}));

    // The copies of the last batch lie in the work directory.
    const char* files[] = {"PLU0.xml", "PLU1.xml", "PLU2.xml", "Totals.xml", "Ean13.xml"};
    // With 20 documents, indices 15 to 19 are the last batch. Their order plu, plu, plu, totals,
    // barcodes matches PLU0, PLU1, PLU2, Totals and Ean13.
    for (std::size_t i = 0; i < 5; ++i) {
        QFile copy(work.path() + QLatin1Char('/') + QLatin1String(files[i]));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << files[i];
        EXPECT_EQ(copy.readAll(), documents[documents.size() - 5 + i].bytes) << files[i];
    }

    // 1_Hi700.log holds the job's progress lines. 2_Hi700.log, which carries device 2's number,
    // lists the PLUs sent.
    const QString progressLog = fileText(logDir() + QStringLiteral("/1_Hi700.log"));
    for (const char* line :
         {"Clear PLU list started...", "Всего будет загружено товаров - 161",
          "Порция товаров - 80 штук подготовлена. Отправка ...", "Остаток данных. Отправка ...",
          "Завершена \"Подготовка шаблонов\"", " procedure UploadPLU finished",
          "Загрузка объекта ЗАВЕРШЕНА\" Время выполнения - "})
        EXPECT_TRUE(progressLog.contains(QString::fromUtf8(line))) << line;
    const QString pluLog = fileText(logDir() + QStringLiteral("/2_Hi700.log"));
    EXPECT_TRUE(pluLog.contains(QStringLiteral("| 161\t\tPLU №161")));
    // The busy flag set during the upload must be cleared again when the job ends.
    EXPECT_FALSE(busy(2));
}

// Every TEST_P runs twice, once on SQLite and once on PostgreSQL, with engineName naming the
// instances.
INSTANTIATE_TEST_SUITE_P(Engines, Hi700JobTest,
                         ::testing::Values(catalogue::Engine::SQLite,
                                           catalogue::Engine::PostgreSQL),
                         test::engineName);

// Changed-only PLU uploads against a simulated scale (127.0.8.21) on both engines,
// with the catalogue's own PLU records: only changed and new records go, a clear
// of any kind (also one from another workstation just before the upload marks the
// scale) and a scale out of reach make the next upload send everything, so does
// the end of the full-upload period, the plain upload forgets what was
// acknowledged, a connection lost mid-list keeps what went through, and after
// every successful upload the scale holds exactly the catalogue's records.
#include "scalelink/catalogue_record_source.h"
#include "scalelink/link.h"
#include "scalelink/link_files.h"
#include "scalelink/link_packet.h"
#include "scalelink/uploader.h"

#include "catalogue/operations/record_digests.h"
#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scale_test_support.h"
#include "scripted_records.h"
#include "support/database_fixture.h"

#include <array>
#include <functional>
#include <map>
#include <thread>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

constexpr int kUser = 1;
constexpr int kScale = 21;
constexpr int kGroup = 5;
constexpr std::uint8_t kPluFile = 0x25;

class FixedClock final : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(14, 7)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

// PLU number of a record as the scale stores it (its BCD8 key).
int keyOf(const QByteArray& record) {
    return record.left(4).toHex().toInt();
}

class ChangedOnlyUpload : public test::DatabaseTest {
protected:
    std::unique_ptr<ScaleSimulator> scale;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    catalogue::Settings settings;
    FixedClock clock;
    DownloadMemory memory;
    DeviceResults results;
    CatalogueRecordServices services{[this] { return settings; }, language, errors, clock};
    RecordServices* records = &services;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
        settings.Communication.ChangedOnly = true;
        const QString ip = QStringLiteral("127.0.8.%1").arg(kScale);
        sql("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, UPLDActive) "
            "values (?, ?, 0, ?, 0, ?, ?, ?)",
            {kScale, ip, QStringLiteral("Scale"), false, false, false});
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
            {kUser, kScale, true});
        sql("insert into ScaleKbrd (Num) values (?)", {kScale});
        sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, 10)", {kGroup, kScale});
        for (int plu = 1; plu <= 6; ++plu)
            addPlu(plu);
        scale = std::make_unique<ScaleSimulator>(ip, kScale);
        QString error;
        ASSERT_TRUE(scale->start(&error)) << error.toStdString();
    }
    void TearDown() override {
        scale.reset();
        test::DatabaseTest::TearDown();
    }

    void addPlu(int plu) {
        sql("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, "
            "COMMODITY1) values (?, ?, ?, ?, 1, 0, ?)",
            {plu, kGroup, 1.25 * plu, QStringLiteral("20%1").arg(plu, 5, 10, QLatin1Char('0')),
             QStringLiteral("Product %1").arg(plu)});
    }

    void runJob(int code, std::optional<int> selected = std::nullopt) {
        core::JobRequest request;
        request.jobCode = code;
        UploaderEnvironment environment{
            database(), settings, language, errors,   records,
            echo,       &memory,  kUser,    selected, {2000ms, 2000ms, 500ms},
            &results};
        TUploader(request, std::move(environment), sink).run();
    }
    // Runs the PLU job on a fresh log; the PLU numbers the scale accepted, in order.
    std::vector<int> upload() {
        scale->clearLog();
        sink.clear();
        results.clear();
        runJob(KindPlu);
        std::vector<int> sent;
        for (const QByteArray& record : scale->received(kPluFile))
            sent.push_back(keyOf(record));
        return sent;
    }
    DeviceResult pluResult() {
        for (const DeviceResult& row : results.all())
            if (row.device == kScale && row.kind == KindPlu)
                return row;
        return {};
    }

    // The scale's PLU file as its requests since the last clearLog leave it,
    // applied on top of `file`.
    void follow(std::map<int, QByteArray>& file) {
        for (const devsim::ScaleRequest& request : scale->requests()) {
            if (!request.accepted || request.file != kPluFile)
                continue;
            if (request.command == 0xF2)
                file.clear();
            else if (request.command == 0xF1)
                file[keyOf(request.payload)] = request.payload;
        }
    }
    // The records the catalogue gives the scale now, as the scale stores them.
    std::map<int, QByteArray> catalogueFile() {
        QString error;
        const auto connection = database().connect(&error);
        std::map<int, QByteArray> file;
        if (!connection) {
            ADD_FAILURE() << error.toStdString();
            return file;
        }
        const ScaleDevice device{kScale, QStringLiteral("127.0.8.%1").arg(kScale), 0, {}, 0};
        const auto texts = services.openRecordSource(*connection)->recordsFor(KindPlu, device);
        EXPECT_TRUE(texts.has_value());
        std::array<std::uint8_t, kPacketBufferSize> buffer{};
        for (const QByteArray& text : texts.value_or(std::vector<QByteArray>{})) {
            const auto size = makeWritePacket(text, kPluFile, false, buffer);
            EXPECT_TRUE(size.has_value());
            const QByteArray bytes(reinterpret_cast<const char*>(buffer.data()) + 2,
                                   qsizetype(size.value_or(2) - 2));
            file[keyOf(bytes)] = bytes;
        }
        return file;
    }
    int digestRows() {
        QSqlQuery query =
            sql("select count(*) from DeviceRecordDigests where Device = ?", {kScale});
        return query.next() ? query.value(0).toInt() : -1;
    }
};

using Plus = std::vector<int>;

} // namespace

TEST_P(ChangedOnlyUpload, SendsExactlyTheChangedAndNewRecords) {
    std::map<int, QByteArray> file;
    EXPECT_EQ(upload(), (Plus{1, 2, 3, 4, 5, 6}));
    follow(file);
    EXPECT_EQ(pluResult().recordsSent, 6);
    EXPECT_EQ(pluResult().recordsSkippedUnchanged, 0);

    // A price change of one PLU sends that one record.
    sql("update TPLU set UNITPRICE = ? where PLUNUMBER = 3", {9.99});
    EXPECT_EQ(upload(), (Plus{3}));
    follow(file);
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{14, 0}));
    EXPECT_EQ(pluResult().recordsSent, 1);
    EXPECT_EQ(pluResult().recordsSkippedUnchanged, 5);

    // A renamed PLU and a new one; a deleted one is simply no longer in the list.
    sql("update TPLU set COMMODITY1 = ? where PLUNUMBER = 5", {QStringLiteral("Renamed")});
    addPlu(7);
    sql("delete from TPLU where PLUNUMBER = 1");
    EXPECT_EQ(upload(), (Plus{5, 7}));
    follow(file);
    EXPECT_EQ(pluResult().recordsSkippedUnchanged, 4);

    // Nothing changed: the scale is still reached and reports success.
    EXPECT_EQ(upload(), Plus{});
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{14, 0}));
    EXPECT_EQ(pluResult().recordsSkippedUnchanged, 6);

    // The scale holds the catalogue's records (and PLU 1, which no upload deletes).
    std::map<int, QByteArray> expected = catalogueFile();
    expected.emplace(1, file.at(1));
    EXPECT_EQ(file, expected);
    EXPECT_TRUE(errors.reports().empty());
}

TEST_P(ChangedOnlyUpload, NothingIsSkippedAfterAClear) {
    struct Case {
        const char* name;
        std::function<void()> clear;
    };
    const Case cases[] = {
        {"purge PLU of the selected device", [this] { runJob(KindClearPlu, kScale); }},
        {"clearing before the upload",
         [this] {
             settings.UPLDFiles = {};
             settings.UPLDFiles.COM = true;
             runJob(KindClearFiles);
         }},
        // A refused clear may still have emptied the file.
        {"refused purge",
         [this] {
             scale->setFaults({.refuseClears = true});
             runJob(KindClearPlu, kScale);
             scale->setFaults({});
         }},
        {"full upload", [this] { catalogue::DeviceRecordDigests(connection().db()).dropAll(); }},
        // It may come back replaced, or without its memory.
        {"scale out of reach for an upload",
         [this] {
             echo.answerAll = false;
             runJob(KindPlu);
             echo.answerAll = true;
         }},
        {"scale out of reach for a report",
         [this] {
             echo.answerAll = false;
             runJob(KindSalesReport);
             echo.answerAll = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        upload();
        ASSERT_EQ(upload(), Plus{});
        c.clear();
        EXPECT_EQ(digestRows(), 0);
        EXPECT_EQ(upload(), (Plus{1, 2, 3, 4, 5, 6}));
        // Recorded afresh.
        EXPECT_EQ(upload(), Plus{});
    }
}

TEST_P(ChangedOnlyUpload, WholeListAgainOnceTheFullUploadPeriodIsOver) {
    struct Case {
        const char* name;
        int everyHours;
        std::optional<int> acknowledgedHoursAgo; // none: a row without a time
        bool whole;
    };
    const Case cases[] = {
        {"within the period", 24, 23, false},
        {"past the period", 24, 25, true},
        {"rows written before acknowledgements had a time", 24, std::nullopt, true},
        {"no period", 0, 24 * 365, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.Communication.FullUploadEvery = c.everyHours;
        upload();
        ASSERT_EQ(upload(), Plus{});
        const QVariant when =
            c.acknowledgedHoursAgo
                ? QVariant(QDateTime::currentDateTime().addSecs(-3600 * *c.acknowledgedHoursAgo))
                : QVariant(QMetaType::fromType<QDateTime>());
        sql("update DeviceRecordDigests set Acknowledged = ? where PLUNUMBER = 4", {when});
        EXPECT_EQ(upload(), c.whole ? (Plus{1, 2, 3, 4, 5, 6}) : Plus{});
        // Recorded afresh: the period begins again.
        EXPECT_EQ(upload(), Plus{});
    }
}

// Another workstation clears the scale's PLU file after this upload built its
// list but before it marked the scale (the device row is held meanwhile, so the
// upload waits at its mark): what the scale holds is read under the mark, and
// the scale gets every record again.
TEST_P(ChangedOnlyUpload, ClearJustBeforeTheMarkStillLeavesEveryRecord) {
    std::map<int, QByteArray> file;
    upload();
    follow(file);
    scale->clearLog();
    sink.clear();

    QString error;
    const auto other = database().connect(&error);
    ASSERT_TRUE(other) << error.toStdString();
    const QSqlDatabase otherDb = other->db();
    if (engine() == catalogue::Engine::SQLite) {
        catalogue::runSql(otherDb, QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        catalogue::runSql(otherDb, QStringLiteral("BEGIN"));
        catalogue::runSql(otherDb, QStringLiteral("select NUM from SETUP where NUM = ? for update"),
                          {kScale});
    }
    std::thread job([this] { runJob(KindPlu); });
    // The upload has built its list and waits for the device row.
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
        std::this_thread::sleep_for(10ms);
        if (engine() == catalogue::Engine::SQLite) {
            waiting = !sink.statusesOf(kScale).empty();
        } else {
            QSqlQuery waits = sql("select count(*) from pg_stat_activity where datname = "
                                  "current_database() and wait_event_type = 'Lock'");
            waiting = waits.next() && waits.value(0).toInt() > 0;
        }
    }
    if (engine() == catalogue::Engine::SQLite)
        std::this_thread::sleep_for(500ms); // no view of a connection waiting for its lock
    // The other workstation's clear: its digests go, then the scale's PLU file.
    catalogue::DeviceRecordDigests(otherDb).dropDevice(kScale);
    test::RecordingSink otherSink;
    ScaleLink link(otherSink, echo, {2000ms, 2000ms, 500ms});
    link.setDevice(ScaleDevice{kScale, QStringLiteral("127.0.8.%1").arg(kScale), 0, {}, 0});
    const bool cleared = link.OpenLink() && link.ClearScaleFile(KindClearPlu);
    link.CloseLink();
    catalogue::runSql(otherDb, QStringLiteral("COMMIT"));
    job.join();
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(cleared);

    follow(file);
    EXPECT_EQ(file, catalogueFile());
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{14, 0}));
}

TEST_P(ChangedOnlyUpload, PlainUploadSendsEverythingAndForgets) {
    upload();
    settings.Communication.ChangedOnly = false;
    EXPECT_EQ(upload(), (Plus{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(digestRows(), 0);
    settings.Communication.ChangedOnly = true;
    EXPECT_EQ(upload(), (Plus{1, 2, 3, 4, 5, 6}));
}

TEST_P(ChangedOnlyUpload, ConnectionDroppedMidListKeepsWhatWentThrough) {
    upload();
    for (int plu : {2, 4, 5, 6})
        sql("update TPLU set UNITPRICE = ? where PLUNUMBER = ?", {9.5, plu});
    std::map<int, QByteArray> file = catalogueFile();
    // The scale takes PLUs 2 and 4, then drops the connection.
    scale->setFaults({.closeAfterRecords = 2});
    EXPECT_EQ(upload(), (Plus{2, 4}));
    follow(file);
    const std::vector<int> statuses = sink.statusesOf(kScale);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_TRUE(statuses[1] >= 3 && statuses[1] <= 5) << statuses[1];

    scale->setFaults({});
    EXPECT_EQ(upload(), (Plus{5, 6}));
    follow(file);
    EXPECT_EQ(sink.statusesOf(kScale), (std::vector<int>{14, 0}));
    EXPECT_EQ(file, catalogueFile());
}

TEST_P(ChangedOnlyUpload, RecordsThatCannotBeVouchedForAreAlwaysSent) {
    // Two records for PLU 8 leave the scale with whichever came last; a record
    // without a readable key cannot be matched at all.
    test::ScriptedRecords scripted;
    scripted.byKind[KindPlu] = std::vector<QByteArray>{
        test::keyedRecord(8, 10, 'A'), test::keyedRecord(9, 10, 'B'), test::keyedRecord(8, 10, 'C'),
        QByteArray("0000X001000A") + QByteArray(8, 'D')};
    records = &scripted;
    upload();
    upload();
    const std::vector<QByteArray> again = scale->received(kPluFile);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(keyOf(again[0]), 8);
    EXPECT_EQ(keyOf(again[1]), 8);
    EXPECT_EQ(again[2].left(4), QByteArray::fromHex("00000001"));
    EXPECT_EQ(pluResult().recordsSkippedUnchanged, 1);
}

ZENDRA_ON_BOTH_ENGINES(ChangedOnlyUpload);

// The packer job against real FTP servers (the simulated packers, pyftpdlib on
// loopback addresses 127.0.0.61-69): the three upload files, an empty PLU
// list, the failure statuses (unreachable, refused login, refused writes, a
// dropped data connection, busy, stopped) with the busy mark cleared and the
// next packer served, and the report read, stored and reset.
#include "channels/packer/ftp_uploader.h"

#include "channels/packer/packer_files.h"
#include "devsim/packer_simulator.h"
#include "scalelink/scale_test_support.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <map>
#include <sys/resource.h>

using namespace zendra;
using namespace std::chrono_literals;
using devsim::PackerFaults;
using devsim::PackerSimulator;

namespace {

// The user every added packer is bound to in USERCNF, and the user runJob hands to the job
// environment.
constexpr int kUser = 1;

QString ipOf(int number) {
    return QStringLiteral("127.0.0.%1").arg(number);
}

// Gives "<no file>" instead of an empty array when the file cannot be opened, so a test can tell a
// missing upload from an upload of zero bytes, as the empty PLU list test needs.
QByteArray fileIn(const QString& dir, const QString& name) {
    QFile file(QDir(dir).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Splitting on LF leaves an empty last element after the final newline; dropping it makes the
// count equal the written lines. The CR stays on each line, which is why a test checks
// endsWith(",\r").
QList<QByteArray> linesOf(const QByteArray& contents) {
    QList<QByteArray> lines = contents.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Field n (from 1) of a written line whose texts hold no commas.
QByteArray fieldOf(const QByteArray& line, int n) {
    // QList::value gives an empty array for a field past the end, so a short line makes the
    // comparison fail instead of crashing.
    return line.split(',').value(n - 1);
}

// Each test adds packers as SETUP rows with FTP servers and PLUs as TPLU rows, runs one or more
// jobs, then checks the (status, device) pairs the sink recorded, the files in the servers'
// directories and the UPLDBusy column.
class FtpUploaderTest : public test::DatabaseTest {
protected:
    // The temporary directory is the server's root, so files the job uploads land in it and a
    // report written there beforehand is what the job downloads.
    struct Packer {
        QTemporaryDir dir;
        std::unique_ptr<PackerSimulator> server;
        QString path() const { return dir.path(); }
    };
    // Keyed by device number; TearDown clears it before the database fixture's own teardown, which
    // stops the servers first.
    std::map<int, Packer> packers;
    // Starts at 0 for the first server; addPacker then stores the port that server reports, and
    // every later server is given that same port.
    int port = 0; // one FTP port for every packer, as the setting is one
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    // Normally points at echo, which answers every address; the failure test points it at an echo
    // test that answers only the second packer and restores it after the job.
    supervision::EchoTest* echoUsed = &echo;
    catalogue::Settings settings;
    channels::FtpRetryTimes retry{10ms, 100ms};
    // Left empty, every packer bound to kUser is expected to be served.
    std::optional<std::vector<int>> chosen; // the devices a job is limited to

    void SetUp() override {
        test::DatabaseTest::SetUp();
        // Every address answers the echo check unless a test swaps echoUsed.
        echo.answerAll = true;
    }
    void TearDown() override {
        packers.clear();
        test::DatabaseTest::TearDown();
    }

    // A packer device the user uploads to, with a running FTP server unless
    // `serve` is false.
    Packer& addPacker(int number, int type = channels::kPackerType, PackerFaults faults = {},
                      bool serve = true, bool bindGroup = true) {
        // The row starts with UPLDBusy false; setBusy sets it to stand for a mark another
        // workstation holds.
        sql("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, UPLDActive) "
            "values (?, ?, ?, ?, 60, ?, ?, ?)",
            {number, ipOf(number), type, QStringLiteral("Packer %1").arg(number), false, false,
             false});
        // UPLDActive true puts the packer in kUser's upload list; the oversized report test
        // switches the earlier rows off so each job reaches only the newest packer.
        sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)",
            {kUser, number, true});
        // Binds object 1 with tag 10 to the packer; tests that want a PLU in the file add PLU 1 to
        // go with it.
        if (bindGroup)
            sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, ?, 10)", {number});
        // operator[] creates the entry and its directory even when serve is false, so a test can
        // still look for files there.
        Packer& packer = packers[number];
        // With serve false nothing listens on the address, which the "unreachable" case relies on.
        if (serve) {
            packer.server =
                std::make_unique<PackerSimulator>(ipOf(number), packer.path(), port, faults);
            QString error;
            EXPECT_TRUE(packer.server->start(&error)) << error.toStdString();
            port = packer.server->port();
        }
        return packer;
    }
    // Every PLU gets ingredient reference 5, ingredient text "Milk" and message text "Keep cool",
    // which the ingredient and message file test reads back; SELLDATE is 0 so shelf life comes
    // from sellTime alone.
    void addPlu(int number, const QString& name, double price, int sellTime = 30) {
        sql("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, SELLDATE, SELLTIME, "
            "nINGRED, COMMODITY1, INGRNAME1, MESSNAME1, BAR_TYPE) "
            "values (?, 1, ?, '2012345', 0, ?, 5, ?, 'Milk', 'Keep cool', 0)",
            {number, price, sellTime, name});
    }
    void setBusy(int device, bool busy) {
        sql("update SETUP set UPLDBusy = ? where NUM = ?", {busy, device});
    }
    bool isBusy(int device) {
        QSqlQuery query = sql("select UPLDBusy from SETUP where NUM = ?", {device});
        // A missing row reads as not busy, since next() then returns false.
        return query.next() && query.value(0).toBool();
    }

    // Builds a fresh job on each call from the current settings, chosen devices and echo test;
    // with stopFirst, requestStop is called before run, so the job starts already asked to stop.
    void runJob(int code, bool stopFirst = false) {
        // Set on every run because addPacker may have changed the port since the last one.
        settings.Packer.FTPPort = port;
        core::JobRequest request;
        request.jobClass = core::JobClass::FtpUploader;
        request.jobCode = code;
        request.devices = chosen;
        channels::TFTPUploader job(request,
                                   channels::FtpUploaderEnvironment{database(), settings, texts(),
                                                                    errors(), *echoUsed, kUser,
                                                                    retry, 5000ms},
                                   sink);
        if (stopFirst)
            job.requestStop();
        job.run();
    }
};

// One type 3 and one type 7 packer get different shelf-life and label-format fields from the same
// two PLUs; each packer gets its pair of statuses, 14 then 0, in device order.
TEST_P(FtpUploaderTest, PluFilesByPackerType) {
    addPacker(61, channels::kPackerType);
    addPacker(62, channels::kPacker4600Type);
    addPlu(1, QStringLiteral("Gouda \"old\""), 12.5);
    addPlu(2, QStringLiteral("Сыр"), 3);
    sql("insert into TPLU2 (PLUNUMBER, EANDATA2) values (2, '4000000000017')");
    runJob(0);

    EXPECT_EQ(sink.statuses(),
              (std::vector<std::pair<int, int>>{{14, 61}, {0, 61}, {14, 62}, {0, 62}}));
    const QList<QByteArray> type3 = linesOf(fileIn(packers[61].path(), "PLU0D061.csv"));
    const QList<QByteArray> type7 = linesOf(fileIn(packers[62].path(), "PLU0D062.csv"));
    ASSERT_EQ(type3.size(), 2);
    ASSERT_EQ(type7.size(), 2);
    // One field per comma; the second PLU has a second barcode.
    EXPECT_EQ(type3[0].count(','), 111);
    EXPECT_EQ(type3[1].count(','), 155);
    EXPECT_TRUE(type3[0].endsWith(",\r"));
    EXPECT_EQ(fieldOf(type3[0], 9), "\"Gouda \"\"old\"\"\"");
    EXPECT_EQ(fieldOf(type3[1], 9), "\"\x91\xEB\xE0\""); // CP866
    // The unit price 12.5 is written as 01250.
    EXPECT_EQ(fieldOf(type3[0], 21), "01250");
    // Fields 29, 30 and 111 hold shelf life and field 48 the label format; the type 7 loop below
    // expects other values for the same fields, and an empty field 111.
    for (int n : {29, 30, 48, 111})
        EXPECT_EQ(fieldOf(type3[0], n),
                  (std::map<int, QByteArray>{{29, "1"}, {30, "001"}, {48, "51"}, {111, "006"}})[n])
            << n;
    for (int n : {29, 30, 48, 111})
        EXPECT_EQ(fieldOf(type7[0], n),
                  (std::map<int, QByteArray>{{29, "2"}, {30, "030"}, {48, "21"}, {111, ""}})[n])
            << n;
    EXPECT_FALSE(isBusy(61));
    EXPECT_FALSE(isBusy(62));
    const auto progress = sink.paramsOf(platform::UM_PROGRESS);
    ASSERT_FALSE(progress.empty());
    // The first progress message carries kProgressSetMaximum in the upper 16 bits and 0 in the
    // lower half.
    EXPECT_EQ(progress.front(), (std::uint32_t(platform::kProgressSetMaximum) << 16) | 0u);
}

// A job for chosen packers reaches those alone: the others get no file, no
// status, and a mark another workstation holds on one of them stays.
TEST_P(FtpUploaderTest, JobForChosenPackersLeavesTheOthersAlone) {
    for (const int number : {61, 62, 63})
        addPacker(number);
    addPlu(1, QStringLiteral("Gouda"), 1);
    // Device 63 is outside the chosen list, so its busy mark must survive the job untouched.
    setBusy(63, true);
    chosen = std::vector{62};
    runJob(0);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{14, 62}, {0, 62}}));
    EXPECT_EQ(linesOf(fileIn(packers[62].path(), "PLU0D062.csv")).size(), 1);
    EXPECT_EQ(fileIn(packers[61].path(), "PLU0D061.csv"), "<no file>");
    EXPECT_EQ(fileIn(packers[63].path(), "PLU0D063.csv"), "<no file>");
    EXPECT_TRUE(isBusy(63));
}

// Object 1 is bound to the packer but no PLU 1 exists, so a zero-byte file is still uploaded and
// the status is still 0.
TEST_P(FtpUploaderTest, NoPluBoundWritesAnEmptyFile) {
    addPacker(61);
    runJob(0);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{14, 61}, {0, 61}}));
    EXPECT_EQ(fileIn(packers[61].path(), "PLU0D061.csv"), QByteArray());
}

TEST_P(FtpUploaderTest, IngredientAndMessageFiles) {
    addPacker(61);
    addPlu(1, QStringLiteral("Gouda"), 1);
    settings.fieldFlags = catalogue::deriveFieldFlags(157, 0b10000000, 3); // in the PLU
    // The ingredient text is padded to six characters, which is why "Milk" is expected as "Milk
    // ".
    settings.Packer.IStringLength = 6;
    // Job code 9 writes the ingredient file and code 12 the special-message file, each with its
    // own 14 and 0.
    runJob(9);
    runJob(12);
    EXPECT_EQ(sink.statusCodes(), (std::vector<int>{14, 0, 14, 0}));
    const QByteArray ingredients = fileIn(packers[61].path(), "ING0D061.csv");
    EXPECT_TRUE(ingredients.startsWith(",,1,1,0,13,\"Milk  \",0,\"\",")) << ingredients.constData();
    EXPECT_EQ(ingredients.count(','), 43);
    const QByteArray messages = fileIn(packers[61].path(), "SPM0D061.csv");
    EXPECT_TRUE(messages.startsWith(",,1,1,0,13,\"Keep cool\",13,\"\",")) << messages.constData();
    EXPECT_EQ(messages.count(','), 41);

    // Ingredients by reference come from the ingredient table.
    sql("insert into TINGR (INGRNUMBER, INGRNAME1) values (5, 'Cream')");
    // This flag set takes ingredients by reference, so nINGRED 5 finds "Cream" in TINGR;
    // TextCentered drops the padding, so the quote closes right after the name.
    settings.fieldFlags = catalogue::deriveFieldFlags(157, 0b00000100, 3);
    settings.Packer.TextCentered = true;
    runJob(9);
    EXPECT_EQ(fileIn(packers[61].path(), "ING0D061.csv").left(20), ",,1,5,0,13,\"Cream\",0");
}

// Each case pairs one failing packer with a working one: the failure gets its own status, the busy
// mark is cleared, and the next packer still ends with 0.
TEST_P(FtpUploaderTest, FailuresAreConfinedToTheirPacker) {
    struct Case {
        const char* what;
        PackerFaults faults;
        bool answers;
        int status;
    };
    const Case cases[] = {
        {"unreachable", {}, false, 9},
        {"login refused", {true, false, false}, true, 18},
        {"writes refused", {false, true, false}, true, 16},
        {"data connection dropped", {false, false, true}, true, 15},
    };
    int number = 61;
    for (const Case& c : cases) {
        // All devices, bindings and servers are rebuilt for every case so statuses from earlier
        // packers cannot appear; TPLU is kept, which is why the PLU number moves with the packer
        // number.
        sink.clear();
        sql("delete from WAAGLOAD");
        sql("delete from USERCNF");
        sql("delete from SETUP");
        packers.clear();
        port = 0;
        addPlu(number, QStringLiteral("Gouda"), 1);
        Packer& failing = addPacker(number, channels::kPackerType, c.faults, c.answers);
        addPacker(number + 1);
        // Only the second packer's address answers here; with answers false the first packer also
        // has no server, so it is reported unreachable.
        test::ScriptedEchoTest onlySecond({ipOf(number + 1)});
        echoUsed = c.answers ? static_cast<supervision::EchoTest*>(&echo) : &onlySecond;
        runJob(0);
        echoUsed = &echo;
        EXPECT_EQ(sink.statuses(),
                  (std::vector<std::pair<int, int>>{
                      {14, number}, {c.status, number}, {14, number + 1}, {0, number + 1}}))
            << c.what;
        EXPECT_FALSE(isBusy(number)) << c.what;
        if (c.status != 15) { // a dropped transfer may leave part of the file
            EXPECT_FALSE(QFile::exists(
                QDir(failing.path()).filePath(QStringLiteral("PLU0D%1.csv").arg(number))))
                << c.what;
        }
        // Steps of two give every case a new pair of addresses (61/62, 63/64, ...) and a new PLU
        // number.
        number += 2;
    }
}

// Several packers at once: per packer the same statuses and files as one after another.
TEST_P(FtpUploaderTest, SeveralPackersAtOnceLikeOneAfterAnother) {
    // Four packers, with 66 refusing writes, are uploaded once one at a time and once three at a
    // time; statuses are grouped per device so the order between packers does not matter.
    addPlu(1, QStringLiteral("Gouda"), 12.5);
    addPlu(2, QStringLiteral("Сыр"), 3);
    for (int number = 65; number <= 68; ++number)
        addPacker(number, channels::kPackerType,
                  number == 66 ? PackerFaults{false, true, false} : PackerFaults{});
    struct Outcome {
        std::map<int, std::vector<int>> statuses;
        std::map<int, QByteArray> files;
        bool operator==(const Outcome&) const = default;
    };
    auto upload = [&](int parallel) {
        settings.Communication.ParallelDevices = parallel;
        sink.clear();
        // Files from the previous run are removed first, so a file left by the sequential run
        // cannot pass for one the parallel run wrote.
        for (auto& [number, packer] : packers)
            QFile::remove(QDir(packer.path()).filePath(QStringLiteral("PLU0D%1.csv").arg(number)));
        runJob(0);
        Outcome outcome;
        for (const auto& [status, device] : sink.statuses())
            outcome.statuses[device].push_back(status);
        for (auto& [number, packer] : packers)
            outcome.files[number] =
                fileIn(packer.path(), QStringLiteral("PLU0D%1.csv").arg(number));
        return outcome;
    };
    const Outcome sequential = upload(1);
    const Outcome parallel = upload(3);
    EXPECT_EQ(parallel.statuses, sequential.statuses);
    EXPECT_EQ(parallel.files, sequential.files);
    EXPECT_EQ(sequential.statuses.at(66), (std::vector<int>{14, 16}));
    EXPECT_EQ(sequential.statuses.at(68), (std::vector<int>{14, 0}));
    EXPECT_EQ(sequential.files.at(66), QByteArray("<no file>"));
    EXPECT_FALSE(linesOf(sequential.files.at(67)).isEmpty());
    for (int number = 65; number <= 68; ++number)
        EXPECT_FALSE(isBusy(number)) << number;
}

// A packer already marked busy gets 24 and no 14, and the next packer is served anyway.
TEST_P(FtpUploaderTest, BusyPackerSkippedAndStopInterruptsTheWrite) {
    addPacker(61);
    addPacker(62);
    addPlu(1, QStringLiteral("Gouda"), 1);
    setBusy(61, true);
    runJob(0);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{24, 61}, {14, 62}, {0, 62}}));
    EXPECT_TRUE(isBusy(61)); // another workstation's mark stays

    sink.clear();
    // Asked to stop before running, the job still reports 24 for 61, starts 62 with 14 and ends it
    // with 22, and must clear 62's busy mark.
    runJob(0, /*stopFirst=*/true);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{24, 61}, {14, 62}, {22, 62}}));
    EXPECT_FALSE(isBusy(62));
}

// Job code 8 reads the reports: a 14 for device 0 comes first, then one status per packer; the
// type 4600 packer 63 gets none.
TEST_P(FtpUploaderTest, ReportIsStoredAndReset) {
    Packer& first = addPacker(61);
    Packer& second = addPacker(62);
    addPacker(63, channels::kPacker4600Type); // never asked for a report
    auto writeReport = [](const Packer& packer, const QString& name, const QByteArray& text) {
        QFile file(QDir(packer.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Packs, grams and amount sit in fields 14 to 16: 1500 grams is stored as weight 1.5 and 12345
    // as price 123.45.
    writeReport(first, QStringLiteral("RES1U061.csv"),
                "1,2,3,4,10,6,7,8,9,10,11,12,13,3,1500,12345,\r\n"
                "1,2,3,4,11,6,7,8,9,10,11,12,13,1,250,99,\r\n");
    // The second line has only 15 fields, so packer 62 gets status 7, while its first line is
    // still stored.
    writeReport(second, QStringLiteral("RES1U062.csv"),
                "1,2,3,4,12,6,7,8,9,10,11,12,13,2,100,100,\r\n"
                "1,2,3,4,13,6,7,8,9,10,11,12,13,2,100\r\n");
    // With RezeroPackReport, an empty RES1DALL.csv goes to 61, whose report read fully; 62, which
    // got 7, receives none.
    settings.Packer.RezeroPackReport = true;
    runJob(8);

    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{14, 0}, {0, 61}, {7, 62}}));
    QSqlQuery rows = sql("select Scale, PLU, Quantity, Weight, Price from Report order by PLU");
    std::vector<std::tuple<int, int, int, double, double>> stored;
    while (rows.next())
        stored.emplace_back(rows.value(0).toInt(), rows.value(1).toInt(), rows.value(2).toInt(),
                            rows.value(3).toDouble(), rows.value(4).toDouble());
    rows.finish();
    // The second packer's good line before its short one stays stored.
    EXPECT_EQ(stored, (std::vector<std::tuple<int, int, int, double, double>>{
                          {61, 10, 3, 1.5, 123.45}, {61, 11, 1, 0.25, 0.99}, {62, 12, 2, 0.1, 1}}));
    EXPECT_EQ(fileIn(first.path(), "RES1DALL.csv"), QByteArray());
    EXPECT_EQ(fileIn(second.path(), "RES1DALL.csv"), QByteArray("<no file>"));
    EXPECT_FALSE(isBusy(61));
    EXPECT_FALSE(isBusy(62));
}

// A header line makes packer 61's report fail with 7 and nothing of it is stored, even though its
// second line is well formed; packer 62 has no report file and gets 16.
TEST_P(FtpUploaderTest, ReportFailures) {
    Packer& headed = addPacker(61);
    addPacker(62); // no report file at all
    QFile file(QDir(headed.path()).filePath(QStringLiteral("RES1U061.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("NO,DATE,TIME,DEPT,PLU,A,B,C,D,E,F,G,H,PACKS,WEIGHT,AMOUNT\r\n"
               "1,2,3,4,10,6,7,8,9,10,11,12,13,3,1500,12345\r\n");
    file.close();
    runJob(8);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{14, 0}, {7, 61}, {16, 62}}));
    QSqlQuery count = sql("select count(*) from Report");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

TEST_P(FtpUploaderTest, AnOversizedReportIsRefusedWithoutBeingHeldInMemory) {
    // Sparse files: sizes without the disk space. Refused for its size, a report
    // gets 25 and a line saying why.
    const struct {
        const char* what;
        qint64 size;
        std::vector<int> statuses;
    } cases[] = {
        {"at the limit: read, and refused as a report",
         qint64(channels::kPackerReportLimit),
         {14, 7}},
        {"one byte more", qint64(channels::kPackerReportLimit) + 1, {14, 25, 1001}},
        {"1.5 GB", 1536LL * 1024 * 1024, {14, 25, 1001}},
    };
    int number = 61;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.clear();
        // Switching off the earlier packers makes each job read only the report of the packer
        // added in this case.
        sql("update USERCNF set UPLDActive = ?", {false});
        Packer& packer = addPacker(number);
        QFile report(QDir(packer.path()).filePath(QStringLiteral("RES1U0%1.csv").arg(number)));
        ASSERT_TRUE(report.open(QIODevice::WriteOnly));
        // resize on a new file makes it sparse, so even the 1.5 GB case uses almost no disk.
        ASSERT_TRUE(report.resize(c.size));
        report.close();
        runJob(8);
        EXPECT_EQ(sink.statusCodes(), c.statuses);
        EXPECT_FALSE(isBusy(number));
        ++number;
    }
    // ru_maxrss is the peak of the whole test process; a bound well below the largest file shows
    // that file was never read into memory.
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 768L * 1024) << "peak resident size in KiB";
    QSqlQuery count = sql("select count(*) from Report");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 0);
}

ZENDRA_ON_BOTH_ENGINES(FtpUploaderTest);

} // namespace

// The whole road of an upload, as a shop's script would walk it: two scales
// simulated by zendra-devsim on 127.0.0.51 and 127.0.0.52, a catalogue built with
// zendra-cli, then `zendra-cli upload`: both scales report status 0 in the upload
// log and hold the PLU record in their dumps.
#include "support/environment.h"

#include "platform/icmp_echo.h"

#include "support/cli_runner.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using Result = zendra::test::CliResult;
using zendra::test::cli;
using zendra::test::runCli;

// One zendra-devsim scale, stopped (SIGTERM) when the object goes away.
class DevsimScale {
public:
    DevsimScale(int number, const QString& dump, QString ip = {}, const QStringList& more = {}) {
        if (ip.isEmpty())
            ip = QStringLiteral("127.0.0.%1").arg(number);
        process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process_.start(
            QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim"),
            QStringList{"scale", "--ip", ip, "--num", QString::number(number), "--dump", dump} +
                more);
        // Ready once it says where it listens.
        while (process_.waitForReadyRead(10000))
            if (process_.readAllStandardOutput().contains("listening"))
                return;
        ADD_FAILURE() << "zendra-devsim did not start: "
                      << process_.readAllStandardError().toStdString();
    }
    ~DevsimScale() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

std::vector<QJsonObject> dumpLines(const QString& path) {
    std::vector<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

} // namespace

TEST(UploadEndToEnd, TwoSimulatedScalesReceiveTheCatalogue) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;

    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Fruit"});
    const QString plu = cli({"plu", "add", group});
    ASSERT_FALSE(plu.isEmpty());
    cli({"plu", "set", plu, "UNITPRICE=12.5", "COMMODITY1=Apples"});
    for (int number : {51, 52})
        cli({"device", "add", "--ip", QStringLiteral("127.0.0.%1").arg(number), "--type", "0",
             "--name", QStringLiteral("Scale %1").arg(number)});
    cli({"device", "activate", "51", "52"});
    cli({"bind", "10", group, "51", "52"});

    const QString dump51 = environment.root() + QStringLiteral("/scale51.jsonl");
    const QString dump52 = environment.root() + QStringLiteral("/scale52.jsonl");
    {
        DevsimScale scale51(51, dump51);
        DevsimScale scale52(52, dump52);
        const Result upload = runCli({"upload"});
        EXPECT_EQ(upload.exitCode, 0) << upload.out.toStdString() << upload.err.toStdString();
    }

    // Status 0 of the PLU upload for both scales, as the upload log holds it.
    const QString baseDir = cli({"settings", "get", "Communication/BASEDIR"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "end-to-end");
        db.setDatabaseName(baseDir + QStringLiteral("/orvane.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            "select Scale, HResult from Log where UPLDObject = 0 order by Scale, HResult"));
        std::vector<std::pair<int, int>> rows;
        while (query.next())
            rows.emplace_back(query.value(0).toInt(), query.value(1).toInt());
        EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{51, 0}, {52, 0}}));
    }
    QSqlDatabase::removeDatabase("end-to-end");

    // Each dump holds the PLU record: its key is the PLU number, its price 12.50.
    const QString key = plu.rightJustified(8, QLatin1Char('0'));
    for (const QString& dump : {dump51, dump52}) {
        int pluRecords = 0;
        for (const QJsonObject& line : dumpLines(dump)) {
            if (line.value("command").toString() != "F1" || line.value("file").toString() != "25")
                continue;
            const QString hex = line.value("hex").toString();
            ++pluRecords;
            EXPECT_TRUE(hex.startsWith(key)) << hex.toStdString();
            EXPECT_EQ(hex.mid(22, 8), QStringLiteral("00001250")) << hex.toStdString();
            EXPECT_TRUE(line.value("accepted").toBool());
        }
        EXPECT_EQ(pluRecords, 1) << dump.toStdString();
    }
}

// Changed-only uploads from the command line (scale 127.0.8.54): after the first
// upload only a changed PLU goes, and `upload --full` sends every record again.
TEST(UploadEndToEnd, ChangedOnlyUploadAndFullUpload) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;

    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Fruit"});
    QStringList plus;
    for (const char* name : {"Apples", "Pears", "Plums"}) {
        plus << cli({"plu", "add", group});
        cli({"plu", "set", plus.back(), "UNITPRICE=2.5",
             QStringLiteral("COMMODITY1=%1").arg(name)});
    }
    cli({"device", "add", "--ip", "127.0.8.54", "--type", "0", "--name", "Scale 54"});
    cli({"device", "activate", "54"});
    cli({"bind", "10", group, "54"});
    cli({"settings", "set", "Communication/ChangedOnly", "true"});

    const QString dump = environment.root() + QStringLiteral("/scale54.jsonl");
    // PLU numbers written by each upload, read from the dump as it grows.
    std::size_t seen = 0;
    const auto upload = [&](const QStringList& args) {
        const Result result = runCli(args);
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
        QStringList written;
        const std::vector<QJsonObject> lines = dumpLines(dump);
        for (std::size_t i = seen; i < lines.size(); ++i)
            if (lines[i].value("command").toString() == "F1" &&
                lines[i].value("file").toString() == "25")
                written << QString::number(lines[i].value("hex").toString().left(8).toInt());
        seen = lines.size();
        return written;
    };
    DevsimScale scale(54, dump, QStringLiteral("127.0.8.54"));
    EXPECT_EQ(upload({"upload"}), plus);
    EXPECT_EQ(upload({"upload"}), QStringList());
    cli({"plu", "set", plus[1], "UNITPRICE=3.75"});
    EXPECT_EQ(upload({"upload"}), QStringList{plus[1]});
    EXPECT_EQ(upload({"upload", "--full"}), plus);
    EXPECT_EQ(upload({"upload"}), QStringList());
    EXPECT_EQ(runCli({"upload", "--fast"}).exitCode, 2);
}

// A job command told to stop (SIGTERM, SIGINT) while a slow scale takes its list
// ends the list at the next record, clears the scale's busy mark and fails; the
// next upload is not turned away as busy and sends the list.
TEST(UploadEndToEnd, StoppedUploadReleasesTheScale) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Fruit"});
    constexpr int kPlus = 4;
    for (int i = 0; i < kPlus; ++i)
        cli({"plu", "add", group});
    cli({"device", "add", "--ip", "127.0.8.55", "--type", "0", "--name", "Scale 55"});
    cli({"device", "activate", "55"});
    cli({"bind", "10", group, "55"});
    const QString baseDir = cli({"settings", "get", "Communication/BASEDIR"});
    const auto number = [&baseDir](const char* statement) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "stopped-upload");
        db.setDatabaseName(baseDir + QStringLiteral("/orvane.db"));
        int value = -1;
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QString::fromLatin1(statement)) && query.next())
                value = query.value(0).toInt();
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("stopped-upload");
        return value;
    };
    const QString dump = environment.root() + QStringLiteral("/scale55.jsonl");
    const auto pluRecords = [&dump] {
        int records = 0;
        for (const QJsonObject& line : dumpLines(dump))
            records +=
                line.value("command").toString() == "F1" && line.value("file").toString() == "25";
        return records;
    };
    DevsimScale scale(55, dump, QStringLiteral("127.0.8.55"), {"--ack-delay", "700"});

    const std::pair<const char*, int> stops[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    int interrupted = 0;
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        const int before = pluRecords();
        QProcess upload;
        upload.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        upload.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), {"upload"});
        ASSERT_TRUE(upload.waitForStarted());
        // Stopped once the scale took the first record of its list.
        for (int i = 0; i < 300 && pluRecords() == before; ++i)
            QThread::msleep(50);
        ASSERT_GT(pluRecords(), before) << "the upload did not begin";
        ::kill(pid_t(upload.processId()), stop);
        ASSERT_TRUE(upload.waitForFinished(30000));
        EXPECT_EQ(upload.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(upload.exitCode(), 1);
        EXPECT_LT(pluRecords() - before, kPlus) << "the list ran to its end";
        EXPECT_EQ(number("select UPLDBusy from SETUP where NUM = 55"), 0);
        // Logged as interrupted (22), not left without a result.
        EXPECT_EQ(number("select count(*) from Log where Scale = 55 and HResult = 22"),
                  ++interrupted);
    }
    const int before = pluRecords();
    const Result again = runCli({"upload"});
    EXPECT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(pluRecords() - before, kPlus);
}

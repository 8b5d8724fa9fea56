// The labeller road as a shop's script walks it: zendra-devsim labeller on
// 127.0.9.61 with totals to report, zendra-devsim totals as the totals program, a
// catalogue built with zendra-cli, then `zendra-cli upload` (the records in the
// simulator's dump) and `zendra-cli report` (totals stored, then reset on the
// labeller).
#include "support/environment.h"

#include "platform/icmp_echo.h"
#include "support/cli_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

using zendra::test::cli;
using zendra::test::runCli;

// One zendra-devsim labeller, stopped (SIGTERM) when the object goes away.
class DevsimLabeller {
public:
    // Starts zendra-devsim in labeller mode and returns once a chunk of stdout contains
    // "listening". Otherwise, after 10 seconds without output or when the process ends, it records
    // a failure with stderr.
    explicit DevsimLabeller(const QStringList& args) {
        process_.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim"),
                       QStringList{QStringLiteral("labeller")} + args);
        while (process_.waitForReadyRead(10000))
            if (process_.readAllStandardOutput().contains("listening"))
                return;
        ADD_FAILURE() << "zendra-devsim did not start: "
                      << process_.readAllStandardError().toStdString();
    }
    // Sends SIGTERM and waits up to 5 seconds for the simulator to end.
    ~DevsimLabeller() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

// The record texts of the dump, in arrival order.
std::vector<QByteArray> dumpedRecords(const QString& path) {
    // Each non-empty line is a JSON object whose "record" field holds hex text, and the decoded
    // bytes are kept. A missing file gives an empty vector, which then fails the size check.
    std::vector<QByteArray> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            records.push_back(QByteArray::fromHex(
                QJsonDocument::fromJson(line).object().value("record").toString().toLatin1()));
    return records;
}

} // namespace

TEST(LabellerEndToEnd, UploadThenReportThroughTheTotalsProgram) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before the labeller needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;

    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Fruit"});
    const QString apples = cli({"plu", "add", group});
    const QString pears = cli({"plu", "add", group});
    cli({"plu", "set", apples, "UNITPRICE=12.5", "COMMODITY1=Apples", "UPLDMKR=true"});
    cli({"plu", "set", pears, "UNITPRICE=3", "COMMODITY1=Pears", "UPLDMKR=true"});
    cli({"device", "add", "--ip", "127.0.9.61", "--type", "4", "--name", "Line 1"});
    cli({"device", "activate", "61"});
    cli({"bind", "10", group, "61"});
    // Stored as one command line: the quoted binary path, then the argument "totals".
    cli({"settings", "set", "Markirator/TotalsProgram",
         QStringLiteral("\"" ZENDRA_BINARY_DIR "/zendra-devsim\" totals")});

    const QString dump = environment.root() + QStringLiteral("/labeller.jsonl");
    const QString totals = environment.root() + QStringLiteral("/totals.dat");
    {
        QFile file(totals);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One totals line for apples, given to the simulator through --totals. The single Report
        // row checked at the end expects quantity 3, weight 1.25 and price 37.5 from it.
        file.write("RBAA" + apples.toLatin1() + "\tB0\tC3\tD1250\tE37500\tI0\tJ0\tK0\tL0\r\n");
    }
    {
        // Both the upload and the report run against this one simulator.
        DevsimLabeller labeller({"--ip", "127.0.9.61", "--dump", dump, "--totals", totals});
        const auto upload = runCli({"upload"});
        EXPECT_EQ(upload.exitCode, 0) << upload.out.toStdString() << upload.err.toStdString();
        // The summary line, in the language of the installation: loaded, failed,
        // sent, skipped.
        EXPECT_TRUE(upload.out.contains(QRegularExpression(
            QStringLiteral("^[^:\\n]+: 1, [^:\\n]+: 0, [^:\\n]+: 12, [^:\\n]+: 0$"),
            QRegularExpression::MultilineOption)))
            << upload.out.toStdString();
        const auto report = runCli({"report"});
        EXPECT_EQ(report.exitCode, 0) << report.out.toStdString() << report.err.toStdString();
    }

    const auto records = dumpedRecords(dump);
    // The 12 records sent by the upload, plus one written after the report, which the last check
    // names as the reset.
    ASSERT_EQ(records.size(), 13u);
    // Records carry the PLU number padded with zeros to six digits, so PLU "1" gives "000001".
    const QByteArray applesKey = apples.toLatin1().rightJustified(6, '0');
    // The apples records start at index 0 and the pears records at 6, so each PLU takes six
    // records; index 3 carries the name.
    EXPECT_TRUE(records[0].startsWith("WAAA" + applesKey + "\t")) << records[0].constData();
    EXPECT_TRUE(records[0].contains("\tK01250\t"));
    EXPECT_TRUE(records[3].contains("\tDApples")) << records[3].constData();
    EXPECT_TRUE(records[6].startsWith("WAAA" + pears.toLatin1().rightJustified(6, '0')));
    EXPECT_EQ(records.back(), "DBA0\t") << "the totals are reset after the report";

    const QString baseDir = cli({"settings", "get", "Communication/BASEDIR"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "labeller-e2e");
        db.setDatabaseName(baseDir + QStringLiteral("/orvane.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // Exactly one row must exist, for scale 61 and apples.
        ASSERT_TRUE(query.exec("select Scale, PLU, Quantity, Weight, Price from Report"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 61);
        EXPECT_EQ(query.value(1).toString(), apples);
        EXPECT_EQ(query.value(2).toInt(), 3);
        EXPECT_DOUBLE_EQ(query.value(3).toDouble(), 1.25);
        EXPECT_DOUBLE_EQ(query.value(4).toDouble(), 37.5);
        EXPECT_FALSE(query.next());
        // The upload's own log row for scale 61 must show HResult 0.
        ASSERT_TRUE(query.exec("select HResult from Log where Scale = 61 and UPLDObject = 0"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 0);
    }
    // Removed after the block, once db and query are gone.
    QSqlDatabase::removeDatabase("labeller-e2e");
}

// A HI-700 labeller loaded as a shop's script would do it: zendra-devsim hi700 on
// 127.0.7.61, a type 12 device with a bound group built with zendra-cli, then
// `zendra-cli upload`: status 0 in the upload log, the PLUs counted in the job's
// summary and every PLU, at all three levels, in the simulator's dump. The
// shipped templates are installed on the way. `zendra-cli clear-plu` on a device
// that answers in several segments, then on one that refuses, exits as it went.
#include "support/environment.h"

#include "platform/icmp_echo.h"
#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using zendra::test::cli;
using zendra::test::runCli;

// Runs the zendra-devsim hi700 simulator on one address for the lifetime of the object, with what
// it receives written into the dump folder.
class DevsimHi700 {
public:
    // The fault arguments are appended after the fixed ones. The constructor returns once a chunk
    // of stdout contains "listening". If no output comes within 10 seconds, or the process ends
    // first, it records a failure with the simulator's stderr.
    DevsimHi700(const QString& ip, const QString& dump, const QStringList& faults = {}) {
        process_.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim"),
                       QStringList{"hi700", "--ip", ip, "--dump", dump} + faults);
        while (process_.waitForReadyRead(10000))
            if (process_.readAllStandardOutput().contains("listening"))
                return;
        ADD_FAILURE() << "zendra-devsim did not start: "
                      << process_.readAllStandardError().toStdString();
    }
    // Sends SIGTERM and waits up to 5 seconds, so the next case's simulator on the same address
    // starts only after this one has stopped.
    ~DevsimHi700() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

} // namespace

// Builds a department, a group, three PLUs and a type 12 device with the CLI, uploads, then checks
// the upload log, the dump and the installed templates.
TEST(Hi700EndToEnd, UploadPutsEveryPluIntoTheSimulatedLabeller) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before the device needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;

    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Cheese"});
    QStringList plus;
    for (int i = 0; i < 3; ++i) {
        plus << cli({"plu", "add", group});
        // Each name holds quotes and a semicolon, and it must come out unchanged in the dump.
        cli({"plu", "set", plus.back(), "COMMODITY1=Cheese \"Gouda\"; aged"});
    }
    const QString device =
        cli({"device", "add", "--ip", "127.0.7.61", "--type", "12", "--name", "Labeller"});
    // The device number follows the last octet of its address, and the log query below uses 61.
    ASSERT_EQ(device, "61");
    cli({"device", "activate", device});
    cli({"bind", "10", group, device});

    const QString dump = environment.root() + QStringLiteral("/hi700");
    QDir().mkpath(dump);
    {
        // The simulator exists only for the upload; leaving the block stops it before the results
        // are read.
        DevsimHi700 labeller(QStringLiteral("127.0.7.61"), dump);
        const auto upload = runCli({"upload"});
        EXPECT_EQ(upload.exitCode, 0) << upload.out.toStdString() << upload.err.toStdString();
        // The summary line, in the language of the installation: loaded, failed,
        // sent (three PLUs and their three ingredient rows), skipped.
        EXPECT_TRUE(upload.out.contains(QRegularExpression(
            QStringLiteral("^[^:\\n]+: 1, [^:\\n]+: 0, [^:\\n]+: 6, [^:\\n]+: 0$"),
            QRegularExpression::MultilineOption)))
            << upload.out.toStdString();
    }

    const QString baseDir = cli({"settings", "get", "Communication/BASEDIR"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "hi700-e2e");
        db.setDatabaseName(baseDir + QStringLiteral("/orvane.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        // At least one of the device's rows for object 0 must show HResult 0. On failure, the
        // number of rows is printed.
        ASSERT_TRUE(query.exec("select HResult from Log where UPLDObject = 0 and Scale = 61"));
        QList<int> results;
        while (query.next())
            results << query.value(0).toInt();
        EXPECT_TRUE(results.contains(0)) << results.size();
    }
    // Called after the block, once db and query are destroyed.
    QSqlDatabase::removeDatabase("hi700-e2e");

    QFile file(dump + QStringLiteral("/plu.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSet<QString> numbers;
    // Each non-empty line of plu.jsonl is one JSON object, and PLUnumber is compared as text.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject row = QJsonDocument::fromJson(line).object();
        numbers.insert(row.value("PLUnumber").toString());
        EXPECT_EQ(row.value("Commodityname1").toString(), "Cheese \"Gouda\"; aged");
    }
    // Each PLU must appear under its own number and under that number plus 1000000 and plus
    // 2000000, the three levels.
    for (const QString& plu : plus)
        for (qint64 offset : {0, 1000000, 2000000})
            EXPECT_TRUE(numbers.contains(QString::number(plu.toLongLong() + offset)))
                << plu.toStdString() << "+" << offset;
    // The templates installed during the upload are placed under the data home.
    EXPECT_TRUE(
        QFile::exists(environment.dataHome() + QStringLiteral("/Kalvex/Orvane/hi700/Text.xml")));
}

TEST(Hi700EndToEnd, ClearPluExitsAsTheDeviceAnswered) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before the device needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    const QString device =
        cli({"device", "add", "--ip", "127.0.7.62", "--type", "12", "--name", "Labeller"});
    ASSERT_EQ(device, "62");
    cli({"device", "activate", device});
    const QString dump = environment.root() + QStringLiteral("/hi700");
    QDir().mkpath(dump);

    struct Case {
        QStringList faults;
        int exitCode;
        const char* shown;
    } cases[] = {
        {{"--split-reply", "3", "--segment-pause", "30"}, 0, ""},
        {{"--reject-from", "2"}, 1, "Не удалось очистить таблицу NewPLU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.join(' ').toStdString());
        // Each case gets its own simulator with its own faults, stopped at the end of the
        // iteration.
        DevsimHi700 labeller(QStringLiteral("127.0.7.62"), dump, c.faults);
        const auto clear = runCli({"clear-plu", "--device", device});
        EXPECT_EQ(clear.exitCode, c.exitCode) << clear.out.toStdString() << clear.err.toStdString();
        EXPECT_TRUE(clear.out.contains(QString::fromUtf8(c.shown))) << clear.out.toStdString();
        // Neither outcome may report that nothing was done.
        EXPECT_FALSE(clear.err.contains("nothing was done")) << clear.err.toStdString();
    }
}

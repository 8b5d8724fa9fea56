// A packer loaded and read back as a shop's script would do it: zendra-devsim
// packer serves a directory over FTP on 127.0.0.53, zendra-cli builds the
// catalogue, adds the packer and binds its group; `zendra-cli upload` leaves the
// PLU, ingredient and special-message files in the directory, and `zendra-cli
// report` stores and prints the rows of a report file placed there.
#include "support/environment.h"

#include "platform/icmp_echo.h"

#include "support/cli_runner.h"
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Result = zendra::test::CliResult;
using zendra::test::cli;
using zendra::test::runCli;

constexpr const char* kIp = "127.0.0.53";
constexpr const char* kPort = "21253";

// One zendra-devsim packer, stopped (SIGTERM) when the object goes away.
class DevsimPacker {
public:
    explicit DevsimPacker(const QString& dir) {
        process_.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim"),
                       {"packer", "--ip", kIp, "--port", kPort, "--dir", dir});
        while (process_.waitForReadyRead(15000))
            if (process_.readAllStandardOutput().contains("listening"))
                return;
        ADD_FAILURE() << "zendra-devsim did not start: "
                      << process_.readAllStandardError().toStdString();
    }
    ~DevsimPacker() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

} // namespace

TEST(PackerEndToEnd, UploadAndReportThroughTheSimulatedPacker) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each packer needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    const QString dir = environment.root() + QStringLiteral("/packer53");
    ASSERT_TRUE(QDir().mkpath(dir));

    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Cheese"});
    const QString plu = cli({"plu", "add", group});
    ASSERT_FALSE(plu.isEmpty());
    cli({"plu", "set", plu, "UNITPRICE=12.5", "COMMODITY1=Gouda", "INGRNAME1=Milk",
         "MESSNAME1=Keep cool"});
    cli({"device", "add", "--ip", kIp, "--type", "3", "--name", "Packer 53"});
    cli({"device", "activate", "53"});
    cli({"bind", "10", group, "53"});
    cli({"settings", "set", "Packer/FTPPort", kPort});
    cli({"settings", "set", "Packer/LoadSpecMessages", "1"});
    cli({"settings", "set", "UPLDFiles/SMG", "1"});

    DevsimPacker packer(dir);
    const Result upload = runCli({"upload"});
    EXPECT_EQ(upload.exitCode, 0) << upload.out.toStdString() << upload.err.toStdString();
    for (const char* name : {"PLU0D053.csv", "ING0D053.csv", "SPM0D053.csv"}) {
        QFile file(QDir(dir).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(file.readAll().endsWith(",\r\n")) << name;
    }

    QFile report(QDir(dir).filePath(QStringLiteral("RES1U053.csv")));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(
        QStringLiteral("1,2,3,4,%1,6,7,8,9,10,11,12,13,4,2000,5000,\r\n").arg(plu).toLatin1());
    report.close();
    const Result read = runCli({"report"});
    EXPECT_EQ(read.exitCode, 0) << read.out.toStdString() << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(
        QStringLiteral("stored: device 53, PLU %1, quantity 4, weight 2 kg, amount 50").arg(plu)))
        << read.out.toStdString();
}

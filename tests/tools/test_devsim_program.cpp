// The zendra-devsim program: a scale started from the command line serves its
// loaded file, dumps what it receives, prints the hex of every request when
// stopped, and refuses bad arguments and non-loopback addresses; a fleet of scales
// on consecutive addresses. Addresses 127.0.0.25, 127.0.6.28-30.
#include "platform/tcp_client.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString kProgram = QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim");

int exitCodeOf(const QStringList& args) {
    QProcess process;
    process.start(kProgram, args);
    EXPECT_TRUE(process.waitForFinished(10000));
    return process.exitCode();
}

} // namespace

TEST(DevsimProgram, ScaleServesLoadsAndDumps) {
    QTemporaryDir dir;
    // The scale serves this file through --load and writes what it receives to this --dump file;
    // both live in the temporary directory.
    const QString load = dir.filePath(QStringLiteral("load.jsonl"));
    const QString dump = dir.filePath(QStringLiteral("dump.jsonl"));
    QFile loadFile(load);
    ASSERT_TRUE(loadFile.open(QIODevice::WriteOnly));
    // One served record for file 2E, given as hex; the read of record 0 below must return exactly
    // these six bytes.
    loadFile.write("{\"file\":\"2E\",\"hex\":\"00000001ABCD\"}\n");
    loadFile.close();

    QProcess scale;
    scale.start(kProgram, {"scale", "--ip", "127.0.0.25", "--num", "25", "--type", "10", "--load",
                           load, "--dump", dump});
    // The first output is the listening line, so connecting only after it avoids racing the
    // listener; reading that line here leaves only later output for the check after the stop.
    ASSERT_TRUE(scale.waitForReadyRead(10000));
    // The port is 2000 plus the scale number: number 25 listens on 2025.
    EXPECT_TRUE(scale.readAllStandardOutput().contains("listening on 127.0.0.25:2025"));

    zendra::platform::TcpClient client;
    ASSERT_EQ(client.connect("127.0.0.25", 2025, {1000ms, 1000ms, 1000ms}),
              zendra::platform::TcpClient::ConnectResult::Connected);
    char answer[16] = {};
    // Command F7 reads file 2E at record index 0, the four zero bytes; the answer is the loaded
    // record itself.
    ASSERT_TRUE(client.sendAll("\xF7\x2E\x00\x00\x00\x00", 6));
    ASSERT_EQ(client.receiveSome(answer, sizeof answer), 6);
    EXPECT_EQ(QByteArray(answer, 6), QByteArray::fromHex("00000001ABCD"));
    // Command F1 writes seven data bytes to file 20, and the scale acknowledges with the single
    // byte 0x06.
    ASSERT_TRUE(client.sendAll("\xF1\x20\x00\x00\x00\x01\x00\x07\x00", 9));
    ASSERT_EQ(client.receiveSome(answer, 1), 1);
    EXPECT_EQ(answer[0], '\x06');
    client.close();

    // On SIGTERM the program exits with 0 and prints one line per request, reads included:
    // command, file, then the remaining bytes in hex.
    scale.terminate();
    ASSERT_TRUE(scale.waitForFinished(5000));
    EXPECT_EQ(scale.exitCode(), 0);
    const QByteArray printed = scale.readAllStandardOutput();
    EXPECT_TRUE(printed.contains("F7 2E 00000000")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("F1 20 00000001000700")) << printed.toStdString();
    QFile dumpFile(dump);
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    // The dump file holds the write as one JSON line with its data bytes in hex.
    EXPECT_TRUE(dumpFile.readAll().contains("\"hex\":\"00000001000700\""));
}

// A fleet: consecutive addresses and numbers, a dump file and a printed dump per scale.
TEST(DevsimProgram, FleetOfScales) {
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("fleet.jsonl"));
    QProcess fleet;
    fleet.start(kProgram, {"fleet", "--count", "3", "--first-ip", "127.0.6.28", "--num", "28",
                           "--ack-delay", "1", "--dump", dump});
    QByteArray started;
    // Collects output until all three scales have reported listening or ten seconds pass without
    // output; the lines may arrive over several reads.
    while (started.count("listening") < 3 && fleet.waitForReadyRead(10000))
        started += fleet.readAllStandardOutput();
    ASSERT_TRUE(started.contains("scale 30 (type 0) listening on 127.0.6.30:2030"))
        << started.toStdString();

    // Scale 29 gets no request on purpose, so the checks below can see what a silent scale leaves
    // behind.
    for (int number : {28, 30}) {
        zendra::platform::TcpClient client;
        ASSERT_EQ(client.connect(QStringLiteral("127.0.6.%1").arg(number), quint16(2000 + number),
                                 {1000ms, 1000ms, 1000ms}),
                  zendra::platform::TcpClient::ConnectResult::Connected);
        ASSERT_TRUE(client.sendAll("\xF1\x20\x00\x00\x00\x01\x00\x07\x00", 9));
        char answer = 0;
        ASSERT_EQ(client.receiveSome(&answer, 1), 1);
        EXPECT_EQ(answer, '\x06');
    }

    fleet.terminate();
    ASSERT_TRUE(fleet.waitForFinished(5000));
    EXPECT_EQ(fleet.exitCode(), 0);
    const QByteArray printed = fleet.readAllStandardOutput();
    // The printed dump has a "# scale N" header for each scale in order, each followed by its
    // requests; scale 29's header stands alone.
    EXPECT_TRUE(printed.contains("# scale 28\nF1 20 00000001000700\n# scale 29\n# scale 30\nF1 20"))
        << printed.toStdString();
    for (int number : {28, 30}) {
        // Each scale gets its own dump file, the --dump path with ".N" appended, and every line in
        // it names the device.
        QFile file(dump + QStringLiteral(".%1").arg(number));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << number;
        EXPECT_TRUE(
            file.readAll().contains(QByteArray("\"device\":") + QByteArray::number(number)));
    }
    // A scale that received nothing leaves no dump file at all.
    EXPECT_FALSE(QFile::exists(dump + QStringLiteral(".29"))) << "nothing received";
}

TEST(DevsimProgram, BadArgumentsAndAddresses) {
    // No subcommand, an unknown one, a scale without --num and a non-numeric --num are all usage
    // errors, exit code 2.
    EXPECT_EQ(exitCodeOf({}), 2);
    EXPECT_EQ(exitCodeOf({"printer"}), 2);
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "127.0.0.26"}), 2);
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "127.0.0.26", "--num", "x"}), 2);
    // Refused before any socket is made: simulated devices live on loopback only.
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "10.1.2.3", "--num", "26"}), 1);
    // A load file that cannot be opened is refused with 1, like a bad address, not with the usage
    // code 2.
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "127.0.0.26", "--num", "26", "--load", "/nonexistent"}),
              1);
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "127.0.0.26", "--num", "26", "--ack-delay", "x"}), 2);
    EXPECT_EQ(exitCodeOf({"scale", "--ip", "127.0.0.26", "--num", "26", "--ack-delay", "-1"}), 2);
    // A fleet needs --first-ip, and --ip is not accepted in its place; --count must be at least 1.
    EXPECT_EQ(exitCodeOf({"fleet", "--count", "2", "--num", "26"}), 2);
    EXPECT_EQ(exitCodeOf({"fleet", "--count", "0", "--first-ip", "127.0.0.26", "--num", "26"}), 2);
    EXPECT_EQ(exitCodeOf({"fleet", "--count", "2", "--ip", "127.0.0.26", "--num", "26"}), 2);
    EXPECT_EQ(exitCodeOf({"fleet", "--count", "2", "--first-ip", "10.0.0.1", "--num", "26"}), 1);
    // Consecutive addresses may not leave the loopback network.
    EXPECT_EQ(exitCodeOf({"fleet", "--count", "2", "--first-ip", "127.255.255.255", "--num", "26"}),
              1);
}

TEST(DevsimProgram, PackerRefusesBadArgumentsAndAddresses) {
    QTemporaryDir dir;
    const QString path = dir.path();
    // A packer without --dir, with a missing directory, a non-numeric port or an unknown option is
    // a usage error.
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "127.0.0.27"}), 2);
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "127.0.0.27", "--dir", "/nonexistent"}), 2);
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "127.0.0.27", "--dir", path, "--port", "x"}), 2);
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "127.0.0.27", "--dir", path, "--bogus"}), 2);
    // Refused before any socket is made: simulated devices live on loopback only.
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "10.1.2.3", "--dir", path, "--port", "2127"}), 1);
    // Port 70000 parses as a number but lies outside the 16-bit port range, so it is refused with
    // 1 rather than 2.
    EXPECT_EQ(exitCodeOf({"packer", "--ip", "127.0.0.27", "--dir", path, "--port", "70000"}), 1);
}

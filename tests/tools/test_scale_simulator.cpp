// The simulated scale itself: framing of what it receives, its dump and load
// files, its answers to malformed requests, and where it may listen. Addresses
// 127.0.0.21-29.
#include "devsim/scale_simulator.h"
#include "platform/tcp_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zendra;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

// Turns hex text into raw bytes; both the requests and the expected answers below use it.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Sends bytes (possibly in pieces) and returns everything answered within `wait`.
struct Client {
    platform::TcpClient tcp;
    // The receive limit is 300 ms, so exchange() returns an empty array when the scale stays
    // silent.
    explicit Client(const ScaleSimulator& scale) {
        EXPECT_EQ(tcp.connect(scale.ip(), scale.port(), {1000ms, 1000ms, 300ms}),
                  platform::TcpClient::ConnectResult::Connected);
    }
    // Sends, then makes one receiveSome call; every answer checked here is a single byte or one
    // short record.
    QByteArray exchange(const QByteArray& bytes) {
        EXPECT_TRUE(tcp.sendAll(bytes.constData(), std::size_t(bytes.size())));
        char buffer[256];
        const auto size = tcp.receiveSome(buffer, sizeof buffer);
        return size > 0 ? QByteArray(buffer, size) : QByteArray();
    }
};

} // namespace

TEST(ScaleSimulator, FramesRequestsSplitAcrossSends) {
    ScaleSimulator scale(QStringLiteral("127.0.0.21"), 21, 10);
    ASSERT_TRUE(scale.start());
    Client client(scale);
    // A record sent in two pieces is one request.
    EXPECT_TRUE(client.tcp.sendAll("\xF1\x25\x00\x00", 4));
    // The scale frames requests by their content, not by send: the four bytes above and these six
    // make one write, answered with a single 0x06.
    EXPECT_EQ(client.exchange(hex("000100080000")), hex("06"));
    // The clock record of an SM-100 is 14 bytes without a length field.
    EXPECT_EQ(client.exchange(hex("F14E000000FF000E0005032400001407")), hex("06"));
    EXPECT_EQ(client.exchange(hex("F225")), hex("06"));
    // Unknown commands and impossible lengths are refused.
    EXPECT_EQ(client.exchange(hex("AA25")), hex("15"));
    EXPECT_EQ(client.exchange(hex("F12500000001000200")), hex("15"));
    // Reading an empty file gives the end mark.
    EXPECT_EQ(client.exchange(hex("F72600000000")), hex("E2"));
    // received() holds each accepted record, meaning every byte after the command and file bytes:
    // the split write becomes 0000 followed by the six bytes of the second send. The refused write
    // to file 25 is absent.
    EXPECT_EQ(scale.received(0x25), std::vector<QByteArray>{hex("0000000100080000")});
    EXPECT_EQ(scale.received(0x4E), std::vector<QByteArray>{hex("000000FF000E0005032400001407")});
    // hexDump() gives one line per request: command, file and record in hex.
    EXPECT_EQ(scale.hexDump().split(QLatin1Char('\n')).first(),
              QStringLiteral("F1 25 0000000100080000"));
}

TEST(ScaleSimulator, DumpsReceivedRecordsAndLoadsServedFiles) {
    QTemporaryDir dir;
    const QString dumpPath = dir.filePath(QStringLiteral("dump.jsonl"));
    const QString loadPath = dir.filePath(QStringLiteral("load.jsonl"));
    QFile load(loadPath);
    ASSERT_TRUE(load.open(QIODevice::WriteOnly));
    // The blank line between the records is skipped, so the two records become indices 0 and 1 of
    // file 26.
    load.write(
        "{\"file\":\"26\",\"hex\":\"00000001AA\"}\n\n{\"file\":\"26\",\"hex\":\"00000002BB\"}\n");
    load.close();

    ScaleSimulator scale(QStringLiteral("127.0.0.22"), 22);
    QString error;
    // The served records are loaded before start(); on failure, error receives the reason.
    ASSERT_TRUE(scale.loadFile(loadPath, &error)) << error.toStdString();
    scale.setDumpFile(dumpPath);
    ASSERT_TRUE(scale.start());
    Client client(scale);
    EXPECT_EQ(client.exchange(hex("F72600000000")), hex("00000001AA"));
    EXPECT_EQ(client.exchange(hex("F72600000001")), hex("00000002BB"));
    // Reading past the last record gives the end mark E2, the same as reading an empty file.
    EXPECT_EQ(client.exchange(hex("F72600000002")), hex("E2"));
    EXPECT_EQ(client.exchange(hex("F1200000000100080000")), hex("06"));
    // Command F2 clears file 26, which empties what the scale serves for it.
    EXPECT_EQ(client.exchange(hex("F226")), hex("06"));
    EXPECT_TRUE(scale.servedFile(0x26).empty()) << "a clear empties the served file";

    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = dump.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << "reads are not dumped";
    // Each dump line is a JSON object holding the scale number, the command and file as two-digit
    // hex strings, and the record in hex.
    const QJsonObject write = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(write.value(QStringLiteral("device")).toInt(), 22);
    EXPECT_EQ(write.value(QStringLiteral("command")).toString(), QStringLiteral("F1"));
    EXPECT_EQ(write.value(QStringLiteral("file")).toString(), QStringLiteral("20"));
    EXPECT_EQ(write.value(QStringLiteral("hex")).toString(), QStringLiteral("0000000100080000"));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("command")),
              QStringLiteral("F2"));
}

TEST(ScaleSimulator, RejectsBadLoadFilesAndNonLoopbackAddresses) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.jsonl"));
    // Each line is broken in a different way: no hex, a file that is not hex, a bad hex digit, and
    // text that is not JSON. Each must fail loadFile with a non-empty error.
    for (const char* line : {"{\"file\":\"26\"}", "{\"file\":\"XY\",\"hex\":\"00\"}",
                             "{\"file\":\"26\",\"hex\":\"0G\"}", "not json"}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(line);
        file.close();
        ScaleSimulator scale(QStringLiteral("127.0.0.23"), 23);
        QString error;
        EXPECT_FALSE(scale.loadFile(path, &error)) << line;
        EXPECT_FALSE(error.isEmpty());
    }
    for (const char* ip : {"10.0.0.1", "192.168.1.5", "0.0.0.0", "scale"}) {
        ScaleSimulator scale(QString::fromLatin1(ip), 24);
        QString error;
        EXPECT_FALSE(scale.start(&error)) << ip;
    }
}

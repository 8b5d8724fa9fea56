// The simulated HI-700: a well-formed document is answered with "Ok" however it
// is split on the wire, a malformed one once with an error, rows are kept and
// dumped, "Delete newplu" empties the PLU table, the fault switches (replies in
// segments, a refusal text of its own among them) work, and the zendra-devsim
// program runs it. Addresses 127.0.7.2xx.
#include "devsim/hi700_simulator.h"
#include "platform/tcp_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zendra::devsim::Hi700Faults;
using zendra::devsim::Hi700Simulator;
using zendra::platform::TcpClient;

namespace {

// A PLU document with two rows: the first carries Commodityname1 "A", the second only its number.
// Each accepted copy adds two rows to the device's "plu" table.
const QByteArray kPlu = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Write><DATAPACKET><ROWDATA>"
                        "<ROW PLUnumber=\"1\" Commodityname1=\"A\"/><ROW PLUnumber=\"2\"/>"
                        "</ROWDATA></DATAPACKET></Write>";
// Deletes every row of the newplu set; afterwards the device reports an empty "plu" table.
const QByteArray kDelete =
    "<?xml version=\"1.0\" standalone=\"yes\"?><Delete set=\"newplu\" key=\"*\"/>";

class Connection {
public:
    explicit Connection(const QString& ip, std::chrono::milliseconds receive = 5000ms) {
        EXPECT_EQ(client_.connect(ip, Hi700Simulator::kPort, {2000ms, 2000ms, receive}),
                  TcpClient::ConnectResult::Connected);
    }
    // The reply, "<none>" when the receive failed, "<closed>" when the device closed.
    QByteArray send(const QByteArray& document) {
        EXPECT_TRUE(client_.sendAll(document.constData(), std::size_t(document.size())));
        return receive();
    }
    // A single receiveSome call with a 500-byte buffer, so a reply the device sends in pieces may
    // come back in part; callers that expect segments call receive() again.
    QByteArray receive() {
        char reply[500];
        const auto size = client_.receiveSome(reply, sizeof reply);
        if (size < 0)
            return "<none>";
        if (size == 0)
            return "<closed>";
        return QByteArray(reply, size);
    }
    TcpClient& client() { return client_; }

private:
    TcpClient client_;
};

bool accepting(const QByteArray& reply) {
    return reply.contains("\"Ok\"");
}

} // namespace

TEST(Hi700Simulator, AnswersWellFormedDocumentsAndKeepsTheirRows) {
    Hi700Simulator device(QStringLiteral("127.0.7.201"));
    ASSERT_TRUE(device.start());
    Connection connection(device.ip());
    EXPECT_TRUE(accepting(connection.send(kPlu)));

    // Split on the wire: one answer once the document is whole.
    const QByteArray head = kPlu.left(40);
    // The first 40 bytes go out without waiting for an answer; the device must hold them until the
    // rest arrives and then reply once.
    ASSERT_TRUE(connection.client().sendAll(head.constData(), std::size_t(head.size())));
    EXPECT_TRUE(accepting(connection.send(kPlu.mid(40))));

    // Two accepted documents of two rows each make 4 rows, kept in the order received.
    ASSERT_EQ(device.rows("plu").size(), 4u);
    EXPECT_EQ(device.rows("plu")[0].value("Commodityname1"), "A");
    EXPECT_TRUE(accepting(connection.send(kDelete)));
    EXPECT_TRUE(device.rows("plu").empty());

    // A malformed document is answered once, with an error, also when it arrives in parts.
    const QByteArray broken = "<Write><DATAPACKET></Write><ROW PLUnumber=\"9\"/>";
    // Only 10 bytes go first; the malformed document gets a single error reply after its second
    // part, not one reply per part.
    ASSERT_TRUE(connection.client().sendAll(broken.constData(), 10));
    EXPECT_FALSE(accepting(connection.send(broken.mid(10))));
    EXPECT_TRUE(accepting(connection.send(kPlu)));
    const auto documents = device.documents();
    // The log counts documents, not sends: the first PLU, the split PLU, the delete, the malformed
    // one and the last PLU make five, with the malformed one at index 3 reassembled whole.
    ASSERT_EQ(documents.size(), 5u);
    EXPECT_FALSE(documents[3].wellFormed);
    EXPECT_EQ(documents[3].bytes, broken);
    // The malformed document adds no rows, so only the last PLU's two rows remain after the
    // delete.
    EXPECT_EQ(device.rows("plu").size(), 2u);
}

TEST(Hi700Simulator, FaultSwitches) {
    Hi700Simulator device(QStringLiteral("127.0.7.202"));
    ASSERT_TRUE(device.start());
    {
        // Hi700Faults is filled by position here; with its second field set to 2, only the second
        // document is refused and the third is accepted again.
        device.setFaults({false, 2});
        Connection connection(device.ip());
        EXPECT_TRUE(accepting(connection.send(kPlu)));
        EXPECT_FALSE(accepting(connection.send(kPlu)));
        EXPECT_TRUE(accepting(connection.send(kPlu)));
        // Of the three sends, the first and third are kept: 2 + 2 rows.
        EXPECT_EQ(device.rows("plu").size(), 4u) << "refused rows are not kept";
    }
    {
        // The log is cleared between blocks so that each block's document count starts from zero,
        // which the count of 1 below needs.
        device.clearLog();
        // With the third field set to 2, every document from the second on is refused, so the
        // second and third both fail.
        device.setFaults({false, 0, 2});
        Connection connection(device.ip());
        EXPECT_TRUE(accepting(connection.send(kPlu)));
        EXPECT_FALSE(accepting(connection.send(kPlu)));
        EXPECT_FALSE(accepting(connection.send(kPlu)));
    }
    {
        device.clearLog();
        // With the first field true, even the very first document is refused.
        device.setFaults({true});
        Connection connection(device.ip());
        EXPECT_FALSE(accepting(connection.send(kPlu)));
    }
    {
        device.clearLog();
        device.setFaults({false, 0, 0, true});
        Connection connection(device.ip(), 200ms);
        EXPECT_EQ(connection.send(kPlu), "<none>");
        EXPECT_EQ(device.documents().size(), 1u);
    }
    {
        device.clearLog();
        // With the fifth field set to 2, the first document is answered; on the second the
        // connection is either closed or left silent, and the test accepts both.
        device.setFaults({false, 0, 0, false, 2});
        Connection connection(device.ip());
        EXPECT_TRUE(accepting(connection.send(kPlu)));
        const QByteArray reply = connection.send(kPlu);
        EXPECT_TRUE(reply == "<closed>" || reply == "<none>") << reply.toStdString();
    }
    {
        // A reply in three segments: the first alone does not say "Ok".
        device.clearLog();
        Hi700Faults faults;
        faults.replySegments = 3;
        // The 100 ms pause between segments makes the first receive end before the rest is sent,
        // so the first piece alone lacks the Ok.
        faults.segmentPauseMs = 100;
        device.setFaults(faults);
        Connection connection(device.ip());
        QByteArray reply = connection.send(kPlu);
        EXPECT_FALSE(accepting(reply)) << reply.toStdString();
        reply += connection.receive();
        reply += connection.receive();
        EXPECT_EQ(reply, "<?xml version=\"1.0\"?><Reply Result=\"Ok\"/>");
    }
    {
        device.clearLog();
        Hi700Faults faults;
        faults.rejectAll = true;
        // Together with rejectAll, a refusal text of its own replaces the error reply and reaches
        // the client byte for byte, control characters included.
        faults.refusal = "no\x1b[2J";
        device.setFaults(faults);
        Connection connection(device.ip());
        EXPECT_EQ(connection.send(kPlu), "no\x1b[2J");
    }
}

TEST(Hi700Simulator, ProgramDumpsRowsAndRefusesBadArguments) {
    const QString program = QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim");
    QTemporaryDir dir;
    QProcess process;
    // --dump takes a directory here; the program writes plu.jsonl and documents.jsonl into it.
    process.start(program, {"hi700", "--ip", "127.0.7.203", "--dump", dir.path()});
    ASSERT_TRUE(process.waitForReadyRead(10000));
    // The listening line is awaited before connecting; the port it prints is the fixed port that
    // Connection uses.
    EXPECT_TRUE(process.readAllStandardOutput().contains("listening on 127.0.7.203:7700"));
    {
        Connection connection(QStringLiteral("127.0.7.203"));
        EXPECT_TRUE(accepting(connection.send(kPlu)));
    }
    // On termination the program exits with 0 and prints the plu row count, checked below as "plu
    // 2".
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().contains("plu 2"));
    QFile dump(dir.filePath(QStringLiteral("plu.jsonl")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // One JSON object per row, in receive order; the second line is PLU number 2.
    const QList<QByteArray> lines = dump.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object().value("PLUnumber").toString(), "2");
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("documents.jsonl"))));

    auto exitCodeOf = [&program](const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(10000));
        return p.exitCode();
    };
    // Exit code 2 for a missing --ip, a non-numeric or negative value and an unknown option.
    EXPECT_EQ(exitCodeOf({"hi700"}), 2);
    EXPECT_EQ(exitCodeOf({"hi700", "--ip", "127.0.7.204", "--reject", "x"}), 2);
    EXPECT_EQ(exitCodeOf({"hi700", "--ip", "127.0.7.204", "--bogus", "1"}), 2);
    EXPECT_EQ(exitCodeOf({"hi700", "--ip", "127.0.7.204", "--split-reply", "-1"}), 2);
    EXPECT_EQ(exitCodeOf({"hi700", "--ip", "127.0.7.204", "--segment-pause", "x"}), 2);
    // Refused before any socket is made: simulated devices live on loopback only.
    EXPECT_EQ(exitCodeOf({"hi700", "--ip", "10.1.2.3"}), 1);
}

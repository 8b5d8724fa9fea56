// The simulated labeller speaking to a raw client: it acknowledges the enquiry and
// good frames, refuses a frame with a bad CRC or an unexpected sequence number,
// keeps a frame sent again after a lost answer once, counts a session closed by
// EOT, resets its totals on "DBA0" and answers a totals request. 127.0.9.90-91.
#include "channels/labeller/labeller_frame.h"
#include "channels/labeller/labeller_totals_file.h"
#include "devsim/labeller_simulator.h"
#include "platform/tcp_client.h"

#include <gtest/gtest.h>

using namespace zendra;
using namespace std::chrono_literals;
using devsim::LabellerSimulator;

namespace {

class Client {
public:
    explicit Client(const QString& ip) {
        EXPECT_EQ(client_.connect(ip, channels::labeller::kPort, {2000ms, 2000ms, 2000ms}),
                  platform::TcpClient::ConnectResult::Connected);
    }
    // Sends the bytes and gives the one-byte answer (0 when none came).
    char exchange(const QByteArray& bytes) {
        EXPECT_TRUE(client_.sendAll(bytes.constData(), std::size_t(bytes.size())));
        char answer = 0;
        return client_.receiveSome(&answer, 1) == 1 ? answer : 0;
    }
    void send(const QByteArray& bytes) {
        EXPECT_TRUE(client_.sendAll(bytes.constData(), std::size_t(bytes.size())));
    }
    QByteArray readToEnd() {
        QByteArray all;
        char chunk[256];
        std::ptrdiff_t n = 0;
        while ((n = client_.receiveSome(chunk, sizeof chunk)) > 0)
            all.append(chunk, n);
        return all;
    }

private:
    platform::TcpClient client_;
};

QByteArray frame(const QByteArray& record, int sequence, bool last) {
    QByteArray out;
    channels::buildLabellerFrame(out, record, sequence, last);
    return out;
}

} // namespace

TEST(LabellerSimulator, ChecksFramesAndKeepsWhatItAccepted) {
    LabellerSimulator labeller(QStringLiteral("127.0.9.90"));
    ASSERT_TRUE(labeller.start());
    Client client(labeller.ip());
    namespace lab = channels::labeller;
    EXPECT_EQ(client.exchange(channels::labellerEnquiry()), lab::kAck);

    QByteArray corrupt = frame("WAAA000001\tB0\t", 0, false);
    corrupt[corrupt.size() - 1] = char(corrupt[corrupt.size() - 1] ^ 0x01);
    EXPECT_EQ(client.exchange(corrupt), lab::kNak) << "bad CRC";
    EXPECT_EQ(client.exchange(frame("WAAA000001\tB0\t", 5, false)), lab::kNak) << "sequence";
    const QByteArray first = frame("WAAA000001\tB0\t", 0, false);
    EXPECT_EQ(client.exchange(first), lab::kAck);
    EXPECT_EQ(client.exchange(first), lab::kAck) << "sent again after a lost answer";
    EXPECT_EQ(client.exchange(frame("WAXA000001\tD0004\t", 1, true)), lab::kAck);
    client.send(QByteArray(1, lab::kEot));
    EXPECT_TRUE(labeller.waitForSessions(1, 5s));
    EXPECT_EQ(labeller.records(),
              (std::vector<QByteArray>{"WAAA000001\tB0\t", "WAXA000001\tD0004\t"}));
}

TEST(LabellerSimulator, TotalsAreReportedAndReset) {
    LabellerSimulator labeller(QStringLiteral("127.0.9.91"));
    labeller.setTotals({{42, {3, 1250, 19990, 0, 0, 0}}});
    ASSERT_TRUE(labeller.start());
    {
        Client client(labeller.ip());
        client.send(channels::labellerTotalsCommand(91) + "\r\n");
        const auto lines = channels::parseLabellerTotalsFile(client.readToEnd());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], (channels::LabellerTotalsLine{42, 3, 1250, 19990, 0, 0, 0}));
    }
    Client client(labeller.ip());
    EXPECT_EQ(client.exchange(channels::labellerEnquiry()), channels::labeller::kAck);
    EXPECT_EQ(client.exchange(frame("DBA0\t", 0, true)), channels::labeller::kAck);
    EXPECT_TRUE(labeller.totals().empty());
    EXPECT_EQ(labeller.totalsResets(), 1);
}

// The database work of an upload for each scale it serves, counted by the program
// itself (ZENDRA_SQL_TRACE=1) on both engines: the same catalogue uploaded to
// one scale and to three, the difference split per scale. A scale costs a few
// statements (busy mark, its list, what it acknowledged) plus one per stored
// piece of acknowledged records: on a WAN link each statement is a round trip
// the scale's exchange waits for. Scales simulated in the process on
// 127.0.6.71-73.
#include "catalogue/settings.h"
#include "devsim/scale_simulator.h"
#include "platform/icmp_echo.h"
#include "support/cli_on_scratch.h"

#include <QRegularExpression>

#include <functional>

namespace zendra::test {
namespace {

constexpr int kPlus = 1000;
// Acknowledged records are stored in pieces of at least this many (of more
// when the list is fast): on a server one statement each; on SQLite, in the
// process, a transaction of bound statements of at most 150 rows (its oldest
// limit of parameters).
constexpr int kStorePiece = 500;
// Per scale besides the pieces: busy test, mark and clear, the PLU rows, what
// the scale acknowledged, what changed, its log rows, and a little room.
constexpr int kFixedPerScale = 8;

int roundTripsOf(const CliResult& result) {
    static const QRegularExpression line(
        QStringLiteral(R"(sql trace: total: \d+ statements, (\d+) round trips)"));
    const QRegularExpressionMatch match = line.match(result.err);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

class UploadRoundTripsTest : public CliOnScratchTest {
protected:
    std::vector<std::unique_ptr<devsim::ScaleSimulator>> scales;

    void TearDown() override {
        scales.clear();
        CliOnScratchTest::TearDown();
    }

    void activateOnly(int count) {
        QStringList on{QStringLiteral("device"), QStringLiteral("activate")};
        QStringList off = on;
        for (int i = 0; i < 3; ++i)
            (i < count ? on : off) << QString::number(71 + i);
        cli(withDatabase(on));
        if (count < 3)
            cli(withDatabase(off << QStringLiteral("--off")));
    }

    // PLUs only, no mail, changed-only lists, the scales one after another.
    void prepare() {
        catalogue::Settings settings;
        ASSERT_TRUE(settings.load());
        catalogue::UPLDFilesSettings& files = settings.UPLDFiles;
        for (bool* kind : {&files.SHP, &files.SMG, &files.DEP, &files.MGR, &files.ING, &files.PRN,
                           &files.SCROLLMSG, &files.LOG, &files.KBRD, &files.OPR, &files.PICT,
                           &files.PSCROLL, &files.SYNC})
            *kind = false;
        settings.SMTPClient.EnableSUCCMESS = false;
        settings.SMTPClient.EnableSMTPMessage = false;
        settings.Communication.ChangedOnly = true;
        settings.Communication.ParallelDevices = 1;
        ASSERT_TRUE(settings.SaveUPLDFiles() && settings.SaveSMTPClient() &&
                    settings.SaveCommunication());

        const QString department = cli(withDatabase({"dept", "add", "Main"}));
        const QString group = cli(withDatabase({"group", "add", department, "Fruit"}));
        sql(QStringLiteral("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, "
                           "BAR_TYPE, COMMODITY1) select n, %1, 1 + n % 50, 2300000 + n, 0, 5, "
                           "'Product' from (%2) numbers")
                .arg(group, engine() == catalogue::Engine::PostgreSQL
                                ? QStringLiteral("select generate_series(1, %1) as n").arg(kPlus)
                                : QStringLiteral("with recursive r(n) as (select 1 union all "
                                                 "select n + 1 from r where n < %1) select n "
                                                 "from r")
                                      .arg(kPlus)));
        for (int number = 71; number <= 73; ++number) {
            const QString ip = QStringLiteral("127.0.6.%1").arg(number);
            cli(withDatabase({"device", "add", "--ip", ip, "--type", "0", "--name", ip}));
            auto scale = std::make_unique<devsim::ScaleSimulator>(ip, number);
            QString error;
            ASSERT_TRUE(scale->start(&error)) << error.toStdString();
            scales.push_back(std::move(scale));
        }
        cli(withDatabase({"bind", "10", group, "71", "72", "73"}));
    }
};

TEST_P(UploadRoundTripsTest, EachScaleCostsAFewStatementsAndOnePerStoredPiece) {
    if (!platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    ASSERT_NO_FATAL_FAILURE(prepare());

    struct Case {
        const char* name;
        QStringList command;
        std::function<void()> before;
        int pieces; // of acknowledged records stored per scale
    };
    int price = 100;
    const std::vector<Case> cases{
        {"full list", {"upload", "--full"}, [] {}, (kPlus + kStorePiece - 1) / kStorePiece},
        {"changed-only list after a price change",
         {"upload"},
         [this, &price] { sql("update TPLU set UNITPRICE = ? where PLUNUMBER = 7", {++price}); },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activateOnly(3);
        ASSERT_EQ(runCli(withDatabase({"upload", "--full"})).exitCode, 0);
        int trips[2] = {};
        for (int i = 0; i < 2; ++i) {
            const int scaleCount = i == 0 ? 1 : 3;
            activateOnly(scaleCount);
            c.before();
            const CliResult result = traced(c.command);
            ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
            trips[i] = roundTripsOf(result);
            ASSERT_GT(trips[i], 0) << result.err.toStdString();
        }
        const int perPiece =
            engine() == catalogue::Engine::PostgreSQL ? 1 : 2 + (kStorePiece + 149) / 150;
        const int perScale = (trips[1] - trips[0]) / 2;
        EXPECT_LE(perScale, kFixedPerScale + c.pieces * perPiece)
            << "one scale: " << trips[0] << " round trips, three: " << trips[1];
    }
}

} // namespace

ZENDRA_ON_BOTH_ENGINES(UploadRoundTripsTest);

} // namespace zendra::test

// The device busy mark: set, clear and query, DisableLock, unblocking, and the
// atomic TryMarkBusy raced by two connections on their own threads.
#include "catalogue_ops_fixture.h"

#include <atomic>
#include <latch>
#include <thread>

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

class BusyFlagTest : public CatalogueOpsTest {
protected:
    void SetUp() override {
        CatalogueOpsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Devices 5 and 6 exist; 99 is used throughout as a device that does not.
        addDevice(5);
        addDevice(6);
    }
};

TEST_P(BusyFlagTest, SetClearQueryAndUnblock) {
    const BusyFlag& busy = ops().busyFlag;
    EXPECT_FALSE(busy.IsBusy(5));
    EXPECT_TRUE(busy.SetBusy(5));
    EXPECT_TRUE(busy.IsBusy(5));
    EXPECT_FALSE(busy.IsBusy(6));
    EXPECT_FALSE(busy.SetBusy(99)) << "unknown device";
    EXPECT_FALSE(busy.IsBusy(99));

    // TryMark separates "already busy" (HeldElsewhere) from "could not mark", which includes an
    // unknown device (Failed); TryMarkBusy folds both into false.
    EXPECT_EQ(busy.TryMark(5), MarkAttempt::HeldElsewhere) << "already busy";
    EXPECT_TRUE(busy.TryMarkBusy(6));
    EXPECT_EQ(busy.TryMark(99), MarkAttempt::Failed) << "unknown device";
    EXPECT_TRUE(busy.ClearBusy(5));
    EXPECT_TRUE(busy.TryMarkBusy(5));

    EXPECT_TRUE(busy.UnblockAll());
    // No SETUP row still has UPLDBusy true after unblocking.
    EXPECT_EQ(count(QStringLiteral("SETUP"), QStringLiteral("UPLDBusy=?"), {true}), 0);

    // A row written before the mark existed (null) counts as not busy.
    sql(QStringLiteral("update SETUP set UPLDBusy = null where NUM = 6"));
    EXPECT_TRUE(busy.TryMarkBusy(6));
}

TEST_P(BusyFlagTest, DisableLockLeavesTheTableAlone) {
    // With DisableLock on, every write call reports success without touching SETUP, even for
    // unknown device 99. IsBusy still reads the table, so it shows only marks written directly.
    settings().Communication.DisableLock = true;
    const BusyFlag& busy = ops().busyFlag;
    EXPECT_TRUE(busy.SetBusy(5));
    EXPECT_TRUE(busy.TryMarkBusy(5));
    EXPECT_TRUE(busy.TryMarkBusy(5));
    EXPECT_TRUE(busy.TryMarkBusy(99));
    EXPECT_FALSE(busy.IsBusy(5));

    sql(QStringLiteral("update SETUP set UPLDBusy = ? where NUM = 6"), {true});
    EXPECT_TRUE(busy.ClearBusy(6));
    EXPECT_TRUE(busy.IsBusy(6));
}

// Each of the 40 rounds resets the mark. Two threads then open their own connections and race
// TryMarkBusy on device 5, and exactly one may win.
TEST_P(BusyFlagTest, TwoConnectionsRacingNeverBothWin) {
    constexpr int kRounds = 40;
    const Database& db = database();
    const Settings& shared = settings();
    localisation::TLanguageConvertor language;
    platform::CollectingErrorSink sink;

    for (int round = 0; round < kRounds; ++round) {
        sql(QStringLiteral("update SETUP set UPLDBusy = ? where NUM = 5"), {false});
        std::latch start(2);
        std::atomic<int> winners = 0;
        std::atomic<int> connectFailures = 0;
        const auto contender = [&] {
            QString error;
            auto connection = db.connect(&error);
            if (!connection) {
                ++connectFailures;
                // Counting down on failure keeps the other thread from waiting forever at the
                // latch.
                start.count_down();
                return;
            }
            // Each thread builds its context from its own connection but shares the settings,
            // error sink and language converter.
            const OperationContext context{*connection, shared, sink, language};
            const BusyFlag busy(context);
            // The latch releases both contenders together, so their attempts overlap.
            start.arrive_and_wait();
            if (busy.TryMarkBusy(5))
                ++winners;
        };
        std::thread first(contender);
        std::thread second(contender);
        first.join();
        second.join();
        ASSERT_EQ(connectFailures, 0);
        ASSERT_EQ(winners, 1) << "round " << round;
        // The winner's mark is visible through the fixture's own connection.
        EXPECT_TRUE(ops().busyFlag.IsBusy(5));
    }
}

ZENDRA_ON_BOTH_ENGINES(BusyFlagTest);

} // namespace
} // namespace zendra::test

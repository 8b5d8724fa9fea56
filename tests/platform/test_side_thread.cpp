// The helper thread kept for pieces of work beside the caller: pieces run one
// after the other on one thread, a failure belongs to its own piece only, and
// the object does not go while a piece still runs.
#include "platform/side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace zendra::platform;

namespace {

TEST(SideThread, PiecesRunInTurnOnOneThreadBesideTheCaller) {
    SideThread side;
    std::vector<int> done;
    std::set<std::thread::id> threads;
    for (int piece = 0; piece < 50; ++piece) {
        side.start([&, piece] {
            done.push_back(piece);
            threads.insert(std::this_thread::get_id());
        });
    }
    side.wait();
    ASSERT_EQ(done.size(), 50u);
    for (int piece = 0; piece < 50; ++piece)
        EXPECT_EQ(done[std::size_t(piece)], piece);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    EXPECT_FALSE(side.failure());
}

TEST(SideThread, AFailureIsKeptForItsPieceOnly) {
    SideThread side;
    side.start([] { throw std::runtime_error("refused"); });
    side.wait();
    ASSERT_TRUE(side.failure());
    EXPECT_THROW(std::rethrow_exception(side.failure()), std::runtime_error);

    bool ran = false;
    side.start([&ran] { ran = true; });
    side.wait();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(side.failure());
}

TEST(SideThread, GoingAwayWaitsForThePieceStillRunning) {
    std::atomic<bool> finished = false;
    {
        SideThread side;
        side.start([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

TEST(SideThread, AnObjectNeverStartedGoesAwayAtOnce) {
    const auto side = std::make_unique<SideThread>();
    side->wait();
    EXPECT_FALSE(side->failure());
}

} // namespace

// The monitor's polling thread with a scripted device list and echo test: groups
// of at most ten, busy devices reported busy without an echo, an unreadable list,
// an error in the middle of a pass, and a stop that waits for the running group.
#include "localisation/language_convertor.h"
#include "supervision/device_monitor.h"
#include "supervision/ping_process.h"

#include <QSet>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace zendra;
using namespace zendra::supervision;

namespace {

// Answers for the addresses it knows; when held, every echo waits for release().
class ScriptedEcho : public EchoTest {
public:
    // answering lists the addresses for which answers() returns true. With held set, every call
    // blocks until release() clears it.
    explicit ScriptedEcho(QSet<QString> answering, bool held = false)
        : answering_(std::move(answering)), held_(held) {}

    // The address and the number of echoes running at once are recorded before the call may block.
    // This lets a test see how many echoes the monitor runs in parallel.
    bool answers(const QString& ip) override {
        std::unique_lock lock(mutex_);
        asked_ << ip;
        ++inFlight_;
        mostInFlight_ = std::max(mostInFlight_, inFlight_);
        // Waiters are woken before this call blocks, so waitInFlight can see the count rise while
        // the echoes are still held.
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        --inFlight_;
        // Waiters are woken again on the way out, so a wait for a lower count, such as zero, is
        // also met.
        changed_.notify_all();
        return answering_.contains(ip);
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits (at most a minute, so a broken monitor fails instead of hanging).
    bool waitInFlight(int count) {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate returns that predicate's value, so false means the count was
        // not reached within the minute.
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return inFlight_ == count; });
    }
    QStringList asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    int mostInFlight() const {
        std::lock_guard lock(mutex_);
        return mostInFlight_;
    }
    int inFlight() const {
        std::lock_guard lock(mutex_);
        return inFlight_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QSet<QString> answering_;
    bool held_;
    QStringList asked_;
    int inFlight_ = 0;
    int mostInFlight_ = 0;
};

// A missing devices list stands for one that cannot be read. busy holds the device numbers
// reported busy. failingDevice 0 matches none of the numbers from devicesUpTo, which start at 1.
struct SourceScript {
    std::optional<QList<MonitoredDevice>> devices;
    QSet<int> busy;
    int failingDevice = 0; // its busy mark cannot be read
};

class ScriptedSource : public MonitorDeviceSource {
public:
    explicit ScriptedSource(SourceScript script) : script_(std::move(script)) {}
    // The same list comes back on every call, so every pass sees the same devices.
    std::optional<QList<MonitoredDevice>> devices() override { return script_.devices; }
    bool isBusy(int device) override {
        if (device == script_.failingDevice)
            throw std::runtime_error("connection lost");
        return script_.busy.contains(device);
    }

private:
    SourceScript script_;
};

class CollectingSink : public platform::NotificationSink {
public:
    // states_ keeps only the latest lParam per wParam, so a device's final reported state wins.
    // all_ keeps every notification in arrival order.
    void post(const platform::Notification& n) override {
        std::lock_guard lock(mutex_);
        states_[n.wParam] = n.lParam;
        all_.push_back(n);
    }
    std::map<std::uint32_t, std::uint32_t> states() const {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::vector<platform::Notification> all() const {
        std::lock_guard lock(mutex_);
        return all_;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::uint32_t> states_;
    std::vector<platform::Notification> all_;
};

QList<MonitoredDevice> devicesUpTo(int count) {
    QList<MonitoredDevice> list;
    for (int n = 1; n <= count; ++n)
        list.append({n, QStringLiteral("Scale %1").arg(n), QStringLiteral("127.0.0.%1").arg(n)});
    return list;
}

class DeviceMonitorTest : public ::testing::Test {
protected:
    std::unique_ptr<TTCPMonitor> start(EchoTest& echo, SourceScript script, int passes,
                                       std::chrono::milliseconds period = {}) {
        MonitorOptions options;
        options.passes = passes;
        options.minimumGroupPeriod = period;
        // groupDone appends under mutex_ because groups() reads the same list from the test thread
        // while the monitor may still be running.
        options.groupDone = [this](const QList<int>& group) {
            std::lock_guard lock(mutex_);
            groups_ << group;
        };
        return std::make_unique<TTCPMonitor>(
            echo, [script] { return std::make_unique<ScriptedSource>(script); }, sink_, errors_,
            language_, options);
    }
    QList<QList<int>> groups() {
        std::lock_guard lock(mutex_);
        return groups_;
    }

    // The monitor holds references to sink_, errors_ and language_. It lives in each test body's
    // unique_ptr, which is destroyed before these fixture members.
    CollectingSink sink_;
    platform::CollectingErrorSink errors_;
    localisation::TLanguageConvertor language_;
    std::mutex mutex_;
    QList<QList<int>> groups_;
};

TEST(MonitorGroups, AtMostTenDevicesEach) {
    const struct {
        int count;
        QList<int> sizes;
    } cases[] = {{0, {}}, {1, {1}}, {10, {10}}, {11, {10, 1}}, {25, {10, 10, 5}}};
    for (const auto& c : cases) {
        QList<int> sizes;
        for (const QList<int>& group : monitorGroups(c.count))
            sizes << int(group.size());
        EXPECT_EQ(sizes, c.sizes) << c.count << " devices";
    }
}

TEST_F(DeviceMonitorTest, PollsInGroupsAndReportsBusyDevicesWithoutAnEcho) {
    QSet<QString> answering;
    for (int n = 1; n <= 25; ++n) {
        if (n != 12) // device 12 stays silent
            answering << QStringLiteral("127.0.0.%1").arg(n);
    }
    ScriptedEcho echo(answering);
    // The script has 25 devices, device 7 busy and no failing device, and the monitor makes a
    // single pass.
    auto monitor = start(echo, {devicesUpTo(25), {7}, 0}, 1);
    monitor->WaitFor();
    EXPECT_FALSE(monitor->running());

    QList<int> first, second, third;
    for (int n = 1; n <= 25; ++n)
        (n <= 10 ? first : n <= 20 ? second : third) << n;
    EXPECT_EQ(groups(), (QList<QList<int>>{first, second, third}));
    EXPECT_LE(echo.mostInFlight(), kMonitorGroupSize);
    EXPECT_FALSE(echo.asked().contains(QStringLiteral("127.0.0.7"))) << "busy: not pinged";
    // 25 devices minus busy device 7 leaves 24 echoes. Silent device 12 is among them; it is asked
    // but gives no answer.
    EXPECT_EQ(echo.asked().size(), 24);

    const auto states = sink_.states();
    EXPECT_EQ(states.at(7), kMonitorBusy);
    EXPECT_EQ(states.at(12), kMonitorNotAnswered);
    EXPECT_EQ(states.at(1), kMonitorAnswered);
    EXPECT_EQ(states.at(25), kMonitorAnswered);
    EXPECT_TRUE(errors_.reports().empty());
}

TEST_F(DeviceMonitorTest, UnreadableDeviceListEndsTheMonitorAfterReportingIt) {
    ScriptedEcho echo({});
    // The script has an unreadable list and no pass limit. The single notification must be
    // UM_MONITOR carrying kMonitorListUnreadable, and no echo is sent.
    auto monitor = start(echo, {std::nullopt, {}, 0}, 0);
    monitor->WaitFor(); // ends by itself although no pass limit was set
    const auto all = sink_.all();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().message, std::uint32_t(platform::UM_MONITOR));
    EXPECT_EQ(all.front().lParam, kMonitorListUnreadable);
    EXPECT_TRUE(echo.asked().isEmpty());
}

TEST_F(DeviceMonitorTest, ErrorDuringAPassIsReportedOnceAndTheNextPassStarts) {
    ScriptedEcho echo({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    // The script has 15 devices, isBusy throws for device 3, and the monitor makes two passes. The
    // fault in the second pass is the same as in the first and is not reported again.
    auto monitor = start(echo, {devicesUpTo(15), {}, 3}, 2);
    monitor->WaitFor();
    const auto reports = errors_.reports();
    ASSERT_EQ(reports.size(), 1u) << "the same fault in the next pass is not reported again";
    EXPECT_EQ(reports.front().summary, QStringLiteral("Error in monitoring process"));
    EXPECT_EQ(reports.front().details, QStringLiteral("connection lost"));
    // Devices started before the failure are still waited for; the rest of the
    // pass, the second group included, is skipped.
    QStringList asked = echo.asked();
    asked.sort();
    // Sorting removes the order of parallel echoes. Each of the two passes asked devices 1 and 2
    // before device 3 failed.
    EXPECT_EQ(asked, (QStringList{"127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2"}));
}

TEST_F(DeviceMonitorTest, AFaultThatReturnsAfterAGoodGroupIsReportedAgain) {
    ScriptedEcho echo({});
    // The second group (devices 11 to 15) holds device 13, so each pass's first group finishes
    // cleanly between the two faults.
    auto monitor = start(echo, {devicesUpTo(15), {}, 13}, 2); // the second group fails
    monitor->WaitFor();
    EXPECT_EQ(errors_.reports().size(), 2u);
}

TEST_F(DeviceMonitorTest, StopFinishesTheRunningGroupAndLeavesNoThread) {
    ScriptedEcho echo({}, true);
    auto monitor = start(echo, {devicesUpTo(25), {}, 0}, 0);
    // Blocks until the whole first group of ten is held inside answers().
    ASSERT_TRUE(echo.waitInFlight(10));
    monitor->Terminate();
    EXPECT_TRUE(monitor->running()) << "the group in progress is finished first";
    echo.release();
    monitor->WaitFor();
    EXPECT_FALSE(monitor->running());
    EXPECT_EQ(echo.inFlight(), 0);
    // Only the first group finished; Terminate kept the second from starting, which the ten asked
    // addresses below confirm.
    EXPECT_EQ(groups().size(), 1) << "no group after the stop";
    EXPECT_EQ(echo.asked().size(), 10);
}

TEST_F(DeviceMonitorTest, GroupsThatEndAtOnceWaitForTheNextAndAStopCutsTheWaitShort) {
    // Every device busy: no echo at all, yet the list is not re-read in a loop.
    ScriptedEcho echo({});
    // All three devices are busy and the minimum group period is one hour. The only group finishes
    // at once, and the next one would wait the full hour.
    auto monitor = start(echo, {devicesUpTo(3), {1, 2, 3}, 0}, 0, std::chrono::hours(1));
    // Spins until the first group has been recorded, so Terminate arrives during the period wait.
    while (groups().isEmpty())
        std::this_thread::yield();
    monitor->Terminate();
    monitor->WaitFor();
    EXPECT_EQ(groups().size(), 1) << "the next group waits for the period";
    EXPECT_TRUE(echo.asked().isEmpty());
    // One busy notification per device. WaitFor returned, so Terminate cut the hour's wait short.
    EXPECT_EQ(sink_.all().size(), 3u);
}

} // namespace

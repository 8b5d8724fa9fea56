// The monitoring window on a real database with a scripted echo test: one panel
// per device in number order, busy devices shown busy without an echo, the
// sizing rule, a close that leaves no thread once the running group ended, the
// main window's commands for the device windows (the binding dialog from the
// tree for administrators only), and a screenshot.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "supervision/echo_test.h"
#include "ui/devices/binding_dialog.h"
#include "ui/devices/device_panel.h"
#include "ui/devices/monitor_form.h"
#include "ui/main/tree_form.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLabel>
#include <QSet>
#include <condition_variable>
#include <mutex>

using namespace zendra::ui;
using State = zendra::ui::TFDevicePanel::State;

namespace zendra::test {
namespace {

// Answers for the addresses it knows; while held, every echo waits.
class ScriptedEcho : public supervision::EchoTest {
public:
    // The echo answers only for addresses in the answering set, compared by exact text. While held
    // is true, every call blocks until release().
    explicit ScriptedEcho(QSet<QString> answering, bool held = false)
        : answering_(std::move(answering)), held_(held) {}
    // Each call records the address and raises the in-flight count, then wakes any waitInFlight
    // caller before blocking. The count drops again only once the call is released.
    bool answers(const QString& ip) override {
        std::unique_lock lock(mutex_);
        asked_ << ip;
        ++inFlight_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        --inFlight_;
        return answering_.contains(ip);
    }
    // Clearing held under the lock and notifying all wakes every blocked answers() call at once.
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    // Waits up to a minute for exactly count calls to be blocked at the same moment; it returns
    // false on timeout instead of hanging.
    bool waitInFlight(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return inFlight_ == count; });
    }
    // Returns a copy taken under the lock, since monitor threads may still be adding to the set.
    QSet<QString> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    // Mutable so that the const asked() can lock it.
    mutable std::mutex mutex_;
    // One condition variable serves both directions: answers() waits on it for release, and
    // waitInFlight waits on it for the count.
    std::condition_variable changed_;
    QSet<QString> answering_;
    bool held_;
    QSet<QString> asked_;
    int inFlight_ = 0;
};

// Runs the event loop until the condition holds (a minute at most, so that a
// broken window fails the test instead of hanging it).
template <typename Condition> bool processEventsUntil(Condition condition) {
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Events are processed in slices of at most 20 ms, so results posted from monitor threads
        // reach the panels while the deadline is rechecked.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class MonitorWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    void addDevice(int number, const QString& ip, bool busy = false) {
        sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                           "UPLDActive) values (?, ?, 0, ?, 0, ?, ?, ?)"),
            {number, ip, QStringLiteral("Scale %1").arg(number), false, busy, false});
    }
    // Maps each panel's device number to its current state, so a test can wait until no panel is
    // Unknown.
    static QMap<int, State> states(const TFMonitor& window) {
        QMap<int, State> states;
        for (const TFDevicePanel* panel : window.panels())
            states.insert(panel->device(), panel->state());
        return states;
    }
};

TEST(MonitorWindowHeights, SizedToThePanelsWhenTheyFitElseToTheMainWindow) {
    const struct {
        int panels;
        int mainHeight;
        MonitorWindowHeights heights;
    } cases[] = {
        {2, 700, {55, 87, 119}},
        {25, 700, {630, 662, 694}}, // 630 + 64 = 694 still fits
        {26, 700, {636, 668, 700}},
        {0, 700, {5, 37, 69}},
    };
    for (const auto& c : cases) {
        const MonitorWindowHeights h = monitorWindowHeights(c.panels, c.mainHeight);
        EXPECT_EQ(h.scrollBox, c.heights.scrollBox) << c.panels;
        EXPECT_EQ(h.groupBox, c.heights.groupBox) << c.panels;
        EXPECT_EQ(h.window, c.heights.window) << c.panels;
    }
}

TEST_P(MonitorWindowTest, PanelsFollowTheEchoesAndBusyDevicesAreNotPinged) {
    addDevice(9, QStringLiteral("127.0.0.9"));
    // Device 2 is in the answering set but is busy, so it must show Busy without ever being asked.
    addDevice(2, QStringLiteral("127.0.0.2"), true); // an upload holds it
    addDevice(4, QStringLiteral("127.0.0.4"));
    addDevice(5, QStringLiteral("127.0.0.005")); // answers, but not by that text
    auto echo = std::make_shared<ScriptedEcho>(
        QSet<QString>{QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.2")});
    TFMonitor window(dm(), {echo, {}, {}});
    window.show();
    QList<int> order;
    for (const TFDevicePanel* panel : window.panels())
        order << panel->device();
    // The panels come in number order, not in the order the rows were inserted.
    EXPECT_EQ(order, (QList<int>{2, 4, 5, 9}));
    ASSERT_TRUE(
        processEventsUntil([&] { return !states(window).values().contains(State::Unknown); }));
    const QMap<int, State> seen = states(window);
    EXPECT_EQ(seen.value(2), State::Busy);
    EXPECT_EQ(seen.value(4), State::NotAnswering);
    EXPECT_EQ(seen.value(9), State::Answering);
    EXPECT_FALSE(echo->asked().contains(QStringLiteral("127.0.0.2")));
    // After the close, the test waits for the monitor thread to end, so the window is not
    // destroyed with a thread still running.
    window.close();
    EXPECT_TRUE(processEventsUntil([&] { return !window.monitorRunning(); }));
}

TEST_P(MonitorWindowTest, CloseHidesAtOnceAndTheThreadEndsAfterItsGroup) {
    for (int n = 1; n <= 12; ++n)
        addDevice(n, QStringLiteral("127.0.0.%1").arg(n));
    // An empty answering set with held true blocks every echo, freezing the first group mid-run.
    auto echo = std::make_shared<ScriptedEcho>(QSet<QString>{}, true);
    QList<QList<int>> groups;
    std::mutex mutex;
    // The third hook records each group it is called with. The list is guarded by the mutex
    // because the test reads it after release.
    TFMonitor window(dm(), {echo, {}, [&](const QList<int>& group) {
                                std::lock_guard lock(mutex);
                                groups << group;
                            }});
    window.show();
    ASSERT_TRUE(echo->waitInFlight(10)) << "the first group: ten devices at once";
    // Closing while ten echoes are blocked hides the window and drops its panels at once, yet the
    // thread keeps running until that group finishes.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.panels().isEmpty());
    EXPECT_TRUE(window.monitorRunning()) << "the running group is finished first";
    echo->release();
    EXPECT_TRUE(processEventsUntil([&] { return !window.monitorRunning(); }));
    std::lock_guard lock(mutex);
    // Only the frozen group was reported, so the two remaining devices were never pinged after the
    // close.
    EXPECT_EQ(groups.size(), 1) << "no group after the close";
}

TEST_P(MonitorWindowTest, MainWindowOpensTheDeviceWindowsFromItsMenus) {
    addDepartment(1);
    addGroup(3, 1, QStringLiteral("Cheese"));
    addDevice(1, QStringLiteral("127.0.0.1"));
    TreeFormOptions options{false, {}};
    // The scripted echo with an empty set stands behind the monitoring window that the main window
    // opens, and answers for no address.
    options.monitor.echo = std::make_shared<ScriptedEcho>(QSet<QString>{});
    TTreeForm main(dm(), std::move(options));
    main.show();
    for (const char* name : {"devices", "monitoring", "loadingConfiguration", "objects"})
        EXPECT_TRUE(main.action(QString::fromLatin1(name))->isEnabled()) << name;
    // Binding is disabled until a group item is current in the tree.
    EXPECT_FALSE(main.action(QStringLiteral("bindPlu"))->isEnabled());
    main.tree()->setCurrentItem(main.tree()->groupItem(3));
    EXPECT_TRUE(main.action(QStringLiteral("bindPlu"))->isEnabled())
        << "group level, administrator";

    main.action(QStringLiteral("monitoring"))->trigger();
    ASSERT_NE(main.monitorWindow(), nullptr);
    EXPECT_TRUE(main.monitorWindow()->isVisible());
    EXPECT_EQ(main.monitorWindow()->panels().size(), 1);
    // The device list closes the monitoring window first.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    main.OpenDevices();
    EXPECT_FALSE(main.monitorWindow()->isVisible());
    EXPECT_TRUE(processEventsUntil([&] { return !main.monitorWindow()->monitorRunning(); }));
}

TEST_P(MonitorWindowTest, TheTreeOpensTheGroupsBindingDialogForAdministratorsOnly) {
    addDepartment(1);
    addGroup(3, 1, QStringLiteral("Cheese"));
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator);
        // Each pass builds a fresh dm and logs in with or without administrator rights.
        recreateDm();
        logIn(administrator);
        TTreeForm main(dm(), TreeFormOptions{false, {}});
        main.show();
        main.tree()->setCurrentItem(main.tree()->groupItem(3));
        EXPECT_EQ(main.action(QStringLiteral("bindPlu"))->isEnabled(), administrator);
        QString title;
        // If the binding dialog opens, its title and object label are captured before it is
        // rejected. For a non-administrator nothing opens, so the title stays empty.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TFSelWaag*>(QApplication::activeModalWidget())) {
                title =
                    dialog->windowTitle() + QStringLiteral(" / ") + dialog->objectLabel()->text();
                dialog->reject();
            }
        });
        main.BindGroup();
        EXPECT_EQ(title, administrator
                             ? QStringLiteral("Ling a commodity group to scales / Cheese №3")
                             : QString());
    }
}

TEST_P(MonitorWindowTest, ScreenshotOfTheMonitoringWindow) {
    if (engine() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one picture is enough";
    addDevice(1, QStringLiteral("127.0.0.1"));
    addDevice(2, QStringLiteral("127.0.0.2"), true);
    addDevice(3, QStringLiteral("127.0.0.3"));
    addDevice(4, QStringLiteral("127.0.0.4"));
    // Devices 1 and 3 answer, 2 is busy and 4 does not answer, so the picture shows three
    // different states. It is taken only after no panel is Unknown.
    auto echo = std::make_shared<ScriptedEcho>(
        QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3")});
    TFMonitor window(dm(), {echo, {}, {}});
    window.show();
    ASSERT_TRUE(
        processEventsUntil([&] { return !states(window).values().contains(State::Unknown); }));
    saveScreenshot(window, "ui-monitor.png");
    window.close();
    EXPECT_TRUE(processEventsUntil([&] { return !window.monitorRunning(); }));
}

ZENDRA_ON_BOTH_ENGINES(MonitorWindowTest);

} // namespace
} // namespace zendra::test

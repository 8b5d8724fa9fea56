// The main window's notification list: job lines and the outcome line, the
// job commands while a job runs, the 100-line rule, the "PLU: " panel and
// notifications posted from another thread.
#include "ui/ui_fixture.h"

#include "ui/main/notification_panel.h"
#include "ui/main/tree_form.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRegularExpression>
#include <thread>

using namespace zendra::ui;
using zendra::platform::statusNotification;

namespace zendra::test {
namespace {

// Fixture that logs in and then builds and shows one main window per test. Most tests hand their
// notifications straight to that window's notification panel.
class NotificationListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // UiTest::SetUp may already have failed or skipped the test. In that case the log-in and
        // the window are not attempted.
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
        window_ = std::make_unique<TTreeForm>(dm(), TreeFormOptions{false, {}});
        window_->show();
    }
    void TearDown() override {
        // The window is destroyed before the base teardown runs, so it is gone before anything
        // UiTest::TearDown releases.
        window_.reset();
        UiTest::TearDown();
    }
    NotificationPanel& panel() { return *window_->notifications(); }
    // Handles the notification at once, on the test's thread. The cross-thread test instead goes
    // through the window's notification sink.
    void post(const platform::Notification& notification) { panel().handle(notification); }
    std::unique_ptr<TTreeForm> window_;
};

// Each case is one whole job. Status 33 opens it, one status per device follows, and status 11
// closes it. Only the {2, 0} case ends as failed, while {0, 0} and {24, 23} both end as completed.
// All cases run in the same window, one after another.
TEST_P(NotificationListTest, OneConnectionErrorMakesTheWholeJobFail) {
    const struct {
        std::vector<std::uint16_t> statuses;
        const char* endLine;
    } cases[] = {{{2, 0}, " : datacom failed!"},
                 {{0, 0}, " : datacom sucessfully completed!"},
                 {{24, 23}, " : datacom sucessfully completed!"}};
    for (const auto& c : cases) {
        post(statusNotification(33, 0, 0));
        // From the start notification until the end notification, the upload and exit commands are
        // off.
        EXPECT_FALSE(window_->action("upload")->isEnabled()) << "job commands off while it runs";
        EXPECT_FALSE(window_->action("exit")->isEnabled());
        std::uint32_t device = 1;
        // Device numbers restart at 1 for each case, so every status of a case belongs to its own
        // device.
        for (std::uint16_t status : c.statuses)
            post(statusNotification(status, 0, device++));
        post(statusNotification(11, 0, 0));
        EXPECT_EQ(panel().lines().last(), QString::fromUtf8(c.endLine));
        EXPECT_TRUE(window_->action("upload")->isEnabled());
        EXPECT_TRUE(window_->action("getReport")->isEnabled());
    }
    // This is checked once, after all three jobs. It shows that the connection error line stays in
    // the list while the later jobs add their lines.
    EXPECT_TRUE(panel().lines().join('\n').contains(QStringLiteral(" : connection error!")));
}

// Trace of the boundary: a list of 100 lines is kept at 100 when the job starts, but 101 lines are
// cleared to 0.
TEST_P(NotificationListTest, AJobStartClearsTheListOnlyWhenItHoldsMoreThanAHundredLines) {
    for (int lines : {100, 101}) {
        // The list is emptied directly, so each round's count does not include the previous
        // round's lines.
        panel().list()->clear();
        panel().beginUserJob();
        for (int i = 0; i < lines; ++i)
            post(statusNotification(0, 0, 1));
        // Each status notification adds exactly one line. Without that, the boundary at 100 would
        // not be what is tested.
        ASSERT_EQ(panel().list()->count(), lines);
        post(statusNotification(33, 0, 0));
        EXPECT_EQ(panel().list()->count(), lines == 101 ? 0 : 100) << lines << " lines";
        // The job is closed, so the next round's status 33 starts a fresh job.
        post(statusNotification(11, 0, 0));
    }
}

TEST_P(NotificationListTest, StatusLinesCarryTheShortDateAndTheTimeWithSecondsOfTheLocale) {
    // The default locale is put back after the loop. EXPECT failures do not return, so the restore
    // still runs and later tests format in their usual locale.
    const QLocale saved;
    const struct {
        const char* locale;
        const char* line;
    } cases[] = {
        {"en_US", R"(^\d{1,2}/\d{1,2}/\d{2} \d{1,2}:\d{2}:\d{2} [AP]M : device #7 : )"},
        {"de_DE", R"(^\d{2}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} : device #7 : )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        post(statusNotification(2, 0, 7));
        const QString line = panel().lines().last();
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.line)).match(line).hasMatch())
            << line.toStdString();
    }
    QLocale::setDefault(saved);
}

TEST_P(NotificationListTest, ProgressAndCurrentRecordReachTheirControls) {
    // The maximum is set before the position, because QProgressBar ignores a value outside its
    // current range.
    post(platform::progressNotification(platform::kProgressSetMaximum, 0, 40));
    post(platform::progressNotification(platform::kProgressSetPosition, 0, 10));
    EXPECT_EQ(panel().progress()->maximum(), 40);
    EXPECT_EQ(panel().progress()->value(), 10);
    post(platform::currentRecordNotification(4711));
    EXPECT_EQ(window_->currentRecordPanel()->text(), QStringLiteral("PLU: 4711"));
}

TEST_P(NotificationListTest, NotificationsPostedOnAnotherThreadArriveInOrder) {
    // The worker thread posts three status lines, for devices 1 to 3, through the window's sink
    // rather than the panel.
    std::thread worker([this] {
        for (std::uint32_t device = 1; device <= 3; ++device)
            window_->notificationSink().post(statusNotification(0, 0, device));
    });
    // Joining first guarantees all three posts are done. The empty list then shows that the posts
    // were queued for the GUI thread and not handled where they were posted.
    worker.join();
    EXPECT_TRUE(panel().lines().isEmpty()) << "nothing is handled on the worker thread";
    // Delivers the queued notifications. The loop below checks that they appear in the order they
    // were posted.
    QApplication::processEvents();
    ASSERT_EQ(panel().lines().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(panel().lines()[i].contains(QStringLiteral(" : device #%1").arg(i + 1)));
}

// Instantiates this fixture's parameterized tests. Without it, none of the TEST_P cases would run.
ZENDRA_ON_BOTH_ENGINES(NotificationListTest);

} // namespace
} // namespace zendra::test

// Upload from the main window through the real engine and channels to a
// simulated scale on loopback: the lines of the job appear in the list.
#include "ui/ui_fixture.h"

#include "devsim/scale_simulator.h"
#include "platform/request_socket.h"
#include "ui/main/notification_panel.h"
#include "ui/main/tree_form.h"

#include <QAction>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Devices on loopback always answer.
class LoopbackEcho final : public supervision::EchoTest {
public:
    // Every echo check answers yes, so the engine takes each loopback scale as reachable without
    // probing it.
    bool answers(const QString&) override { return true; }
};

// Fixture for the whole path: a simulated scale on 127.0.0.N, a catalogue bound to device N, and a
// window whose engine uploads to it. Each test uses its own N (71, 73, 75, 77), so the simulators
// listen on different addresses.
class UploadFromWindowTest : public UiTest {
protected:
    // Group 1 with two PLUs, bound to the scale, which the user's uploads serve.
    void catalogueForScale(int number) {
        addDepartment(1);
        addGroup(1, 1);
        addPlu(101, 1, QStringLiteral("Apples"));
        addPlu(102, 1, QStringLiteral("Pears"));
        logIn();
        // The device gets the same loopback address the test's simulator listens on. That is how
        // the engine's job reaches the simulator.
        ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.%1").arg(number), 0,
                                                      QStringLiteral("Scale"), 0),
                  catalogue::AddDeviceResult::Added);
        // Uploads are switched on for the logged-in user and device N. The test does not go on
        // without this.
        ASSERT_TRUE(
            dm().operations().devices.SetUploadActive(dm().currentUser().number, number, true));
        // Binds object 1 to device N. The tests expect the two PLUs of group 1, 101 and 102, to be
        // sent through this binding.
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, ?, 10)"),
            {number});
    }
    std::unique_ptr<TTreeForm> openWindow() {
        TreeFormOptions options;
        // With timers off, a job starts only when a test triggers one.
        options.engine.startTimers = false;
        options.engine.echo = std::make_unique<LoopbackEcho>();
        // Short scale timeouts keep a scale that never answers from holding a job for long.
        options.engine.scaleTimeouts = platform::TcpTimeouts{
            std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::milliseconds(500)};
        auto window = std::make_unique<TTreeForm>(dm(), std::move(options));
        window->show();
        // The engine host exists only after the first show. The wait gives the engine up to 10
        // seconds to be ready before a test triggers a job.
        EXPECT_NE(window->engineHost(), nullptr) << "the engine starts with the first show";
        if (window->engineHost()) {
            EXPECT_TRUE(window->engineHost()->engine().waitUntilWaiting(std::chrono::seconds(10)));
        }
        return window;
    }
};

TEST_P(UploadFromWindowTest, UploadSendsTheBoundPlusAndShowsTheJobLines) {
    // The simulator is started before the catalogue and the window, so the first job finds it
    // listening.
    devsim::ScaleSimulator scale(QStringLiteral("127.0.0.71"), 71);
    QString error;
    ASSERT_TRUE(scale.start(&error)) << error.toStdString();
    catalogueForScale(71);
    auto owned = openWindow();
    ASSERT_NE(owned->engineHost(), nullptr);
    TTreeForm& window = *owned;

    // The trigger returns before the job ends. The test then polls the list for up to 60 seconds
    // until the success line shows.
    window.action(QStringLiteral("upload"))->trigger();
    const auto lines = [&window] { return window.notifications()->lines().join('\n'); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lines().contains(QStringLiteral(" : datacom sucessfully completed!")); },
        60000))
        << lines().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral(" : device #71")));
    EXPECT_TRUE(lines().contains(QStringLiteral(" : datacom completed!")));
    // The simulator counts two messages under 0x25, matching the two PLUs of the bound group.
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    EXPECT_TRUE(window.action(QStringLiteral("upload"))->isEnabled());
    // Closing the window ends its engine, and the host is null afterwards.
    window.close(); // ends the engine after its job
    EXPECT_EQ(window.engineHost(), nullptr);
}

// With changed-only uploads a second Upload sends nothing; Upload all sends every
// record again (a scale that lost its memory is restored).
TEST_P(UploadFromWindowTest, UploadAllSendsEveryRecordAgain) {
    devsim::ScaleSimulator scale(QStringLiteral("127.0.0.77"), 77);
    QString error;
    ASSERT_TRUE(scale.start(&error)) << error.toStdString();
    catalogueForScale(77);
    // Saved before the window opens, so the engine started by the first show runs with
    // changed-only uploads.
    dm().settings().Communication.ChangedOnly = true;
    ASSERT_TRUE(dm().settings().SaveCommunication());
    auto owned = openWindow();
    ASSERT_NE(owned->engineHost(), nullptr);
    TTreeForm& window = *owned;

    // Lines of earlier jobs stay in the list. So each run waits until the list holds as many
    // success lines as jobs have been triggered. It returns the simulator's running total of 0x25
    // messages.
    int jobs = 0;
    const auto run = [&](const char* command) {
        window.action(QString::fromLatin1(command))->trigger();
        ++jobs;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return window.notifications()->lines().join('\n').count(
                           QStringLiteral(" : datacom sucessfully completed!")) == jobs;
            },
            60000))
            << window.notifications()->lines().join('\n').toStdString();
        return scale.received(0x25).size();
    };
    // Trace of the running total: the first upload sends both PLUs (2), the second sends nothing
    // (still 2), and upload all sends both again (4).
    EXPECT_EQ(run("upload"), 2u);
    EXPECT_EQ(run("upload"), 2u) << "nothing changed, nothing sent";
    EXPECT_EQ(run("uploadAll"), 4u);
    EXPECT_FALSE(window.action(QStringLiteral("uploadAll"))->text().isEmpty());
    window.close();
}

// Another process of the user (zendra-cli signal, upload) reaches the window's
// engine through the request socket, and the lines show in the window.
TEST_P(UploadFromWindowTest, UploadRequestedByAnotherProcessRunsInTheWindow) {
    devsim::ScaleSimulator scale(QStringLiteral("127.0.0.75"), 75);
    QString error;
    ASSERT_TRUE(scale.start(&error)) << error.toStdString();
    catalogueForScale(75);
    auto owned = openWindow();
    ASSERT_NE(owned->engineHost(), nullptr);
    TTreeForm& window = *owned;
    // The request server runs while the window's engine runs. Otherwise the request below would
    // have nowhere to go.
    ASSERT_TRUE(platform::requestServerRunning());

    QString detail;
    // Sent means the request reached the socket. On any other result, detail holds the reason,
    // which is printed.
    ASSERT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartUpload_Event"), &detail),
              platform::SendResult::Sent)
        << detail.toStdString();
    const auto lines = [&window] { return window.notifications()->lines().join('\n'); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lines().contains(QStringLiteral(" : datacom sucessfully completed!")); },
        60000))
        << lines().toStdString();
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    window.close();
    // Closing the window ends the engine, and the request server goes with it.
    EXPECT_FALSE(platform::requestServerRunning()) << "the socket goes with the engine";
}

TEST_P(UploadFromWindowTest, EndingTheEngineLetsTheRunningJobFinish) {
    devsim::ScaleSimulator scale(QStringLiteral("127.0.0.73"), 73);
    // The silent scale never answers, so the job stays running until the engine ends.
    scale.setFaults({.silent = true}); // the job waits for an answer that never comes
    QString error;
    ASSERT_TRUE(scale.start(&error)) << error.toStdString();
    catalogueForScale(73);
    auto window = openWindow();
    ASSERT_NE(window->engineHost(), nullptr);

    window->action(QStringLiteral("upload"))->trigger();
    // Waits until the upload command is off, that is, until the job is running, before ending the
    // engine under it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !window->action(QStringLiteral("upload"))->isEnabled(); }, 10000))
        << "the job started";
    // EndEngine returns only with the host gone, even though the job was still running.
    window->EndEngine();
    EXPECT_EQ(window->engineHost(), nullptr);
    // The job's own lines, posted before the engine ended, are still to be shown.
    const auto lines = [&window] { return window->notifications()->lines().join('\n'); };
    // The failed end line still arrives within 5 seconds after the engine is gone. So the job's
    // own notifications are delivered to the list after the end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lines().contains(QStringLiteral(" : datacom failed!")); }, 5000))
        << lines().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral(" : device #73")));
}

ZENDRA_ON_BOTH_ENGINES(UploadFromWindowTest);

} // namespace
} // namespace zendra::test

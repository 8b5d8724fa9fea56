// Upload from the main window through the real engine and channels to a
// simulated scale on loopback: the lines of the job appear in the list.
#include "ui_fixture.h"

#include "devsim/scale_simulator.h"
#include "ui/notification_panel.h"
#include "ui/tree_form.h"

#include <QAction>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Devices on loopback always answer.
class LoopbackEcho final : public supervision::EchoTest {
public:
    // Reports every address as reachable, so the engine does not pass over the simulated device.
    bool answers(const QString&) override { return true; }
};

class UploadFromWindowTest : public UiTest {};

TEST_P(UploadFromWindowTest, UploadSendsTheBoundPlusAndShowsTheJobLines) {
    // Simulated scale number 71, listening on its own loopback address.
    devsim::ScaleSimulator scale(QStringLiteral("127.0.0.71"), 71);
    QString error;
    ASSERT_TRUE(scale.start(&error)) << error.toStdString();
    addDepartment(1);
    addGroup(1, 1);
    addPlu(101, 1, QStringLiteral("Apples"));
    addPlu(102, 1, QStringLiteral("Pears"));
    logIn();
    ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.71"), 0,
                                                  QStringLiteral("Scale 71"), 0),
              catalogue::AddDeviceResult::Added);
    // Upload must be switched on for the logged-in user and device 71, or the job has no target.
    ASSERT_TRUE(dm().operations().devices.SetUploadActive(dm().currentUser().number, 71, true));
    // Ties object 1 to device 71. The PLUs 101 and 102 added to group 1 are the ones expected to
    // reach the scale.
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 71, 10)"));

    TreeFormOptions options;
    // With timers off, only the triggered upload runs.
    options.engine.startTimers = false;
    options.engine.echo = std::make_unique<LoopbackEcho>();
    TTreeForm window(dm(), std::move(options));
    window.show();
    ASSERT_NE(window.engineHost(), nullptr) << "the engine starts with the first show";
    // The upload is triggered only once the engine sits waiting, so the request is not sent before
    // the engine can take it.
    ASSERT_TRUE(window.engineHost()->engine().waitUntilWaiting(std::chrono::seconds(10)));

    window.action(QStringLiteral("upload"))->trigger();
    const auto lines = [&window] { return window.notifications()->lines().join('\n'); };
    // Waits up to 60 s for the completion line, pumping events so the panel keeps updating
    // meanwhile.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lines().contains(QStringLiteral(" : datacom sucessfully completed!")); },
        60000))
        << lines().toStdString();
    EXPECT_TRUE(lines().contains(QStringLiteral(" : device #71")));
    EXPECT_TRUE(lines().contains(QStringLiteral(" : datacom completed!")));
    // The simulator must have received exactly two messages of that kind, one for each PLU added
    // to group 1.
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    // The upload action is enabled again once the job has ended.
    EXPECT_TRUE(window.action(QStringLiteral("upload"))->isEnabled());
    window.close(); // ends the engine after its job
    EXPECT_EQ(window.engineHost(), nullptr);
}

ZENDRA_ON_BOTH_ENGINES(UploadFromWindowTest);

} // namespace
} // namespace zendra::test

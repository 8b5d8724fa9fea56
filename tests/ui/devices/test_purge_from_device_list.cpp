// Purge PLU from the device list of the main window: the engine's clear job runs
// for the device selected in the list and clears its PLU file on a simulated
// scale on loopback, and only that scale's.
#include "ui/ui_fixture.h"

#include "devsim/scale_simulator.h"
#include "ui/devices/devices_form.h"
#include "ui/main/tree_form.h"

#include <QTableWidget>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class LoopbackEcho final : public supervision::EchoTest {
public:
    bool answers(const QString&) override { return true; }
};

class PurgeFromDeviceListTest : public UiTest {};

TEST_P(PurgeFromDeviceListTest, PurgeClearsThePluFileOfTheSelectedScaleOnly) {
    devsim::ScaleSimulator first(QStringLiteral("127.0.0.81"), 81);
    devsim::ScaleSimulator second(QStringLiteral("127.0.0.82"), 82);
    QString error;
    ASSERT_TRUE(first.start(&error)) << error.toStdString();
    ASSERT_TRUE(second.start(&error)) << error.toStdString();
    logIn();
    for (int number : {81, 82})
        ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.%1").arg(number), 0,
                                                      QStringLiteral("Scale %1").arg(number), 0),
                  catalogue::AddDeviceResult::Added);

    TreeFormOptions options;
    options.engine.startTimers = false;
    options.engine.echo = std::make_unique<LoopbackEcho>();
    TTreeForm window(dm(), std::move(options));
    window.show();
    ASSERT_NE(window.engineHost(), nullptr);
    ASSERT_TRUE(window.engineHost()->engine().waitUntilWaiting(std::chrono::seconds(10)));

    MessageBoxAnswerer answers({QMessageBox::Yes});
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<TFScales*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        list->grid()->setCurrentCell(1, 0); // device 82
        list->PurgePlu();
        list->reject();
    });
    window.OpenDevices();
    EXPECT_EQ(answers.texts, QStringList{"Purge PLU in current scale?"});
    EXPECT_EQ(window.selectedDeviceNumber(), 82);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.requests().empty(); }, 60000));
    const devsim::ScaleRequest clear = second.requests().front();
    EXPECT_EQ(clear.command, 0xF2);
    EXPECT_EQ(clear.file, 0x25) << "the PLU file";
    window.close(); // ends the engine after its job
    EXPECT_TRUE(first.requests().empty()) << "the other scale is left alone";
}

ZENDRA_ON_BOTH_ENGINES(PurgeFromDeviceListTest);

} // namespace
} // namespace zendra::test

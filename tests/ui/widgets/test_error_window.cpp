// The error window: collapsed at first, details on demand, and reports raised
// on worker threads shown on the GUI thread.
#include "localisation/language_convertor.h"
#include "ui/widgets/error_window.h"
#include "ui/widgets/keyboard_access.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace zendra;
using namespace zendra::ui;

namespace {

// The window is built from a summary and a details text and shown collapsed. One click on the
// details button expands it and a second collapses it again. Captions are compared after
// withoutMnemonic, so the test holds whichever letter keyboard access gives the button.
TEST(ErrorWindow, OpensCollapsedAndTogglesItsDetails) {
    const localisation::TLanguageConvertor language;
    TFError window(language,
                   {QStringLiteral("Working with PLU table"),
                    QStringLiteral("EDatabaseError\nno such table\nCall the administrator")});
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Error!"));
    EXPECT_EQ(window.summary(), QStringLiteral("Working with PLU table"));
    EXPECT_FALSE(window.expanded());
    EXPECT_EQ(withoutMnemonic(window.detailsButton()->text()), QStringLiteral("More >>"));

    window.detailsButton()->click();
    EXPECT_TRUE(window.expanded());
    EXPECT_EQ(withoutMnemonic(window.detailsButton()->text()), QStringLiteral("Less <<"));
    // The three-line details text must arrive as a single list entry, not one entry per line.
    ASSERT_EQ(window.detailsList()->count(), 1);
    EXPECT_TRUE(window.detailsList()->item(0)->text().contains(QStringLiteral("no such table")));

    window.detailsButton()->click();
    EXPECT_FALSE(window.expanded());
    EXPECT_EQ(withoutMnemonic(window.detailsButton()->text()), QStringLiteral("More >>"));
    window.closeButton()->click();
    EXPECT_FALSE(window.isVisible());
}

// report() is called from a plain std::thread. The presenter records the thread it ran on and each
// summary. Nothing may be presented until the GUI thread processes its events, and then both
// reports appear in the order they were raised.
TEST(ErrorWindow, ReportsFromWorkerThreadsAreShownOnTheGuiThread) {
    const localisation::TLanguageConvertor language;
    GuiErrorSink sink(language);
    std::vector<QString> shownOn;
    QThread* gui = QThread::currentThread();
    bool allOnGui = true;
    // The presenter is handed each window the sink presents; here it only records, so no window is
    // shown.
    sink.setPresenter([&](TFError& window) {
        allOnGui &= QThread::currentThread() == gui;
        shownOn.push_back(window.summary());
    });
    std::thread worker([&sink] {
        sink.report({QStringLiteral("first"), QStringLiteral("details")});
        sink.report({QStringLiteral("second"), QStringLiteral("details")});
    });
    worker.join();
    EXPECT_TRUE(shownOn.empty()) << "the worker never waits for the window";
    // Runs the queued presentation on this thread; without it `shownOn` would stay empty.
    QApplication::processEvents();
    EXPECT_EQ(shownOn, (std::vector<QString>{"first", "second"}));
    EXPECT_TRUE(allOnGui);
}

} // namespace

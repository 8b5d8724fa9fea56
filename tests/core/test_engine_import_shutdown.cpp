// Closing the program while the engine imports with the backup copy on: the
// window's thread waits for the engine without serving events, as a closing
// main window does, so the import must not need that thread.
#include "catalogue/import/import_job.h"
#include "catalogue/tdm1.h"
#include "core/engine.h"
#include "core/engine_test_doubles.h"
#include "support/database_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <future>

using namespace zendra;

namespace {

// UM_IMPORT codes as the import posts them.
class ImportCodes : public platform::NotificationSink {
public:
    void post(const platform::Notification& n) override {
        if (n.message != platform::UM_IMPORT)
            return;
        std::lock_guard lock(mutex_);
        codes_.push_back(int(n.wParam));
    }
    std::vector<int> codes() const {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> codes_;
};

class EngineImportShutdown : public test::DatabaseTest {};

TEST_P(EngineImportShutdown, ClosingDuringAnImportWithBackupEndsAndKeepsTheBackup) {
    catalogue::TDM1& module = dm();
    ASSERT_TRUE(module.connected()) << reportsText();
    module.settings().Communication.EnableBackup = true;

    test::Trace trace;
    test::RecordingFactory factory(trace);
    test::MemorySettings settings;
    settings.set([](core::EngineSettings& s) { s.UploadAfterImport = false; });
    test::TraceClock clock(trace);
    ImportCodes sink;
    std::promise<void> importStarted;
    core::EngineHooks hooks;
    hooks.runImport = [&](platform::NotificationSink& importSink) {
        importStarted.set_value();
        return catalogue::runImportJob(module, module.settings(), importSink);
    };
    auto engine = std::make_unique<core::TEngine>(factory, sink, settings, hooks, clock,
                                                  core::EngineOptions{false});
    engine->start();
    ASSERT_TRUE(engine->waitUntilWaiting(std::chrono::seconds(30)));
    engine->RequestImport();
    importStarted.get_future().wait();

    // The close: terminate and wait, this thread serving no events meanwhile.
    auto closed = std::async(std::launch::async, [&] { engine.reset(); });
    const bool ended = closed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the engine waits for this thread, which waits for the engine";
    while (closed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents(); // let a hung test end
    const std::vector<int> codes = sink.codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 34), codes.end()) << "backup started";
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 33), codes.end()) << "backup failed";
    EXPECT_TRUE(module.AllBackupTablesExist()) << reportsText();
}

ZENDRA_ON_BOTH_ENGINES(EngineImportShutdown);

} // namespace

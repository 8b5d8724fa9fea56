// The engine's settings from the settings file: what a failed re-read keeps,
// changes made by another process reaching the timers and the watcher without a
// job, and the engine, timer and watcher threads using the file at once.
#include "core/clock.h"
#include "core/exchange_watcher.h"
#include "core/settings_engine_source.h"
#include "core/upload_timer.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zendra;

namespace {

// A clock fixed at one moment.
class FixedClock : public core::Clock {
public:
    explicit FixedClock(QDateTime now) : now_(std::move(now)) {}
    QDateTime now() const override { return now_; }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}

private:
    QDateTime now_;
};

class EngineSettingsFile : public ::testing::Test {
protected:
    // What another process (the settings dialog, `zendra-cli settings set`) writes.
    void setElsewhere(const QString& name, const QVariant& value) {
        platform::SettingsStore other;
        ASSERT_TRUE(other.writeValues(QStringLiteral("Communication"), {{name, value}}));
    }

    test::TestEnvironment environment;
};

TEST_F(EngineSettingsFile, AFailedReReadKeepsTheSettingsTheEngineHad) {
    setElsewhere(QStringLiteral("FiliaxServer"), true);
    setElsewhere(QStringLiteral("UploadAfterImport"), false);
    core::StoreEngineSettings source;
    ASSERT_TRUE(source.current().FiliaxServer);

    // A file the store refuses to read (a streamed value, as a bad format).
    QFile file(platform::SettingsStore::defaultFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("[PLU]\nSTATB1=@Variant(\\0\\0\\0\\x7f)\n");
    file.close();

    EXPECT_FALSE(source.reread());
    const core::EngineSettings kept = source.current();
    EXPECT_TRUE(kept.FiliaxServer) << "a branch server must not fall back to device uploads";
    EXPECT_FALSE(kept.UploadAfterImport);
    EXPECT_EQ(kept.UploadInterval, 30);
}

TEST_F(EngineSettingsFile, ChangesOfTheFileReachTheWatcherAndTheTimerWithoutAJob) {
    const QString exchange = environment.root() + QStringLiteral("/exchange");
    ASSERT_TRUE(QDir().mkpath(exchange));
    QFile csv(exchange + QStringLiteral("/goods.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.close();
    setElsewhere(QStringLiteral("INOUTDIR"), exchange);
    setElsewhere(QStringLiteral("Upload"), false);
    setElsewhere(QStringLiteral("UploadOnTime"), false);
    setElsewhere(QStringLiteral("UploadTime"), QDateTime(QDate(2026, 1, 1), QTime(14, 0)));
    setElsewhere(QStringLiteral("UploadDate"), QDateTime(QDate(2026, 12, 12), QTime(9, 0)));

    core::StoreEngineSettings source;
    const FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(15, 0)));
    int imports = 0;
    int uploads = 0;
    core::TEventTimer watcher(
        source, clock, [] { return false; }, [&] { ++imports; }, 1000);
    core::TUPLDTimer timer(
        source, clock, [] { return false; }, [&] { ++uploads; });

    EXPECT_FALSE(watcher.checkExchangeDirectory());
    EXPECT_FALSE(timer.checkSchedule());

    setElsewhere(QStringLiteral("Upload"), true);
    EXPECT_FALSE(watcher.checkExchangeDirectory()) << "the default mask *.txt finds no file";
    setElsewhere(QStringLiteral("FileMask"), QStringLiteral("*.csv"));
    EXPECT_TRUE(watcher.checkExchangeDirectory());

    setElsewhere(QStringLiteral("UploadOnTime"), true);
    setElsewhere(QStringLiteral("UploadTime"), QDateTime(QDate(2026, 1, 1), QTime(16, 0)));
    EXPECT_FALSE(timer.checkSchedule()) << "16:00 has not come at 15:00";
    setElsewhere(QStringLiteral("UploadTime"), QDateTime(QDate(2026, 1, 1), QTime(14, 30)));
    EXPECT_TRUE(timer.checkSchedule());
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(uploads, 1);
}

TEST_F(EngineSettingsFile, EngineTimerAndWatcherThreadsUseTheFileAtOnce) {
    core::StoreEngineSettings source;
    std::atomic<bool> stop{false};
    // The timer's reads and writes of the day's upload, the watcher's look at
    // the settings, the engine's re-reads and upload records, all at once.
    std::thread timer([&] {
        while (!stop) {
            source.readUploadDate();
            source.writeTodayUploadingFalse();
            source.readTodayUploading();
        }
    });
    std::thread watcher([&] {
        while (!stop)
            source.current();
    });
    const QDateTime when(QDate(2026, 12, 13), QTime(10, 0));
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(source.reread());
        source.recordUpload(when.addSecs(i));
    }
    stop = true;
    timer.join();
    watcher.join();
    EXPECT_EQ(source.readUploadDate(), when.addSecs(39));
}

} // namespace

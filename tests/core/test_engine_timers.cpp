// The scheduled-upload timer, the exchange-directory watcher and SplitHours.
#include "core/engine_test_doubles.h"
#include "core/exchange_watcher.h"
#include "core/split_hours.h"
#include "core/upload_timer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zendra;
using namespace zendra::test;

namespace {

// A fixed day, so every time built with at() falls on a known date; tests reach the days around it
// with addDays.
const QDate kToday(2026, 3, 2);

QDateTime at(int h, int m, int s, QDate day = kToday) {
    return QDateTime(day, QTime(h, m, s));
}

// Raising the upload request records the day's upload, as the engine would.
struct ScheduleFixture {
    MemorySettings settings;
    std::atomic<int> requests{0};
    std::atomic<bool> busy{false};
    // The schedule is 14:00, and the last upload was yesterday at 09:30, so the first check after
    // 14:00 today is due.
    ScheduleFixture() {
        settings.values.UploadOnTime = true;
        // The date part is one no clock reaches; in the cases below the upload time is still due
        // on any later day, so only its time of day takes part.
        settings.values.UploadTime = QDateTime(QDate(1899, 12, 30), QTime(14, 0));
        settings.uploadDate = at(9, 30, 0, kToday.addDays(-1));
        settings.todayUploading = true; // left over from yesterday
    }
    // The clock is captured by reference, so it must outlive the timer's checks; recording today's
    // upload is what stops later checks on the same day from asking again.
    std::function<void()> recordingRequest(const core::Clock& clock) {
        return [this, &clock] {
            ++requests;
            settings.recordUpload(clock.now());
        };
    }
};

TEST(ScheduledUpload, FirstCheckAfterUploadTimeUploadsOncePerDay) {
    ScheduleFixture f;
    // Checks come every 10 s from 13:59:45, so at 13:59:55 and 14:00:05.
    FastClock clock(at(13, 59, 45));
    core::TUPLDTimer timer(
        f.settings, clock, [&f] { return f.busy.load(); }, f.recordingRequest(clock));
    // resume starts the periodic checks on the timer's own thread; terminate at the end stops them
    // before the fixture and clock go away.
    timer.resume();

    // The 13:59:55 check has seen that the upload date is yesterday's and cleared the stale flag,
    // but 14:00 has not come, so nothing is asked.
    ASSERT_TRUE(clock.waitUntil(at(13, 59, 58)));
    EXPECT_EQ(f.requests, 0);
    EXPECT_FALSE(f.settings.readTodayUploading()); // the new day was noticed

    // 14:00:05 is the first check past 14:00, so exactly one request.
    ASSERT_TRUE(clock.waitUntil(at(14, 0, 8)));
    EXPECT_EQ(f.requests, 1);

    // Later checks that day find today's upload date recorded by the request and stay quiet.
    ASSERT_TRUE(clock.waitUntil(at(14, 3, 0)));
    EXPECT_EQ(f.requests, 1);

    // The next day, the first check after the upload time asks again.
    clock.jump(24LL * 3600 * 1000);
    // After a jump of one day, the recorded date is yesterday again and 14:03 is past 14:00, so a
    // second request follows.
    ASSERT_TRUE(clock.waitUntil(at(14, 3, 20, kToday.addDays(1))));
    EXPECT_EQ(f.requests, 2);
    timer.terminate();
}

TEST(ScheduledUpload, NoChecksWhileTheEngineIsBusy) {
    ScheduleFixture f;
    f.busy = true;
    FastClock clock(at(14, 30, 0));
    core::TUPLDTimer timer(
        f.settings, clock, [&f] { return f.busy.load(); }, f.recordingRequest(clock));
    timer.resume();
    ASSERT_TRUE(clock.waitUntil(at(14, 31, 0)));
    EXPECT_EQ(f.requests, 0);

    // The period starts again when the engine is free.
    f.busy = false;
    // The 10 s period counts from when the engine becomes free: no check by 8 s, one by 12 s, and
    // being past 14:00 with yesterday's date, it asks.
    const QDateTime freed = clock.now();
    ASSERT_TRUE(clock.waitUntil(freed.addSecs(8)));
    EXPECT_EQ(f.requests, 0);
    ASSERT_TRUE(clock.waitUntil(freed.addSecs(12)));
    EXPECT_EQ(f.requests, 1);
    timer.terminate();
}

// checkSchedule runs one check on the caller's thread and returns whether it raised the request,
// so no clock thread is needed.
TEST(ScheduledUpload, SingleChecks) {
    struct Case {
        const char* name;
        QDateTime now;
        QDateTime uploadDate;
        bool uploadOnTime;
        QDateTime uploadTime;
        bool expected;
    };
    const QDateTime two(QDate(1899, 12, 30), QTime(14, 0));
    const Case cases[] = {
        {"due", at(14, 0, 0), at(8, 0, 0, kToday.addDays(-1)), true, two, true},
        {"before the time", at(13, 59, 59), at(8, 0, 0, kToday.addDays(-1)), true, two, false},
        {"uploaded by hand this morning", at(15, 0, 0), at(8, 0, 0), true, two, false},
        {"switched off", at(15, 0, 0), at(8, 0, 0, kToday.addDays(-1)), false, two, false},
        {"unreadable upload date counts as none", at(15, 0, 0), QDateTime(), true, two, true},
        {"unreadable upload time counts as midnight", at(0, 0, 1), at(8, 0, 0, kToday.addDays(-1)),
         true, QDateTime(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySettings settings;
        settings.values.UploadOnTime = c.uploadOnTime;
        settings.values.UploadTime = c.uploadTime;
        settings.uploadDate = c.uploadDate;
        // The TraceClock needs a trace to write to; nothing here reads it.
        Trace unused;
        TraceClock clock(unused); // only now() is used
        clock.nowValue = c.now;
        int requests = 0;
        core::TUPLDTimer timer(
            settings, clock, [] { return false; }, [&requests] { ++requests; });
        // A true result always comes with exactly one call of the request callback, and a false
        // one with none.
        EXPECT_EQ(timer.checkSchedule(), c.expected);
        EXPECT_EQ(requests, c.expected ? 1 : 0);
    }
}

// dir lives as long as the fixture; touch leaves an empty file, closed when the QFile goes out of
// scope.
class ExchangeDirectory : public ::testing::Test {
protected:
    void touch(const QString& name) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
};

TEST_F(ExchangeDirectory, WhatCountsAsAFileToImport) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList dirs;
        QString mask;
        bool expected;
    } const cases[] = {
        {"empty", {}, {}, QStringLiteral("*.txt"), false},
        {"only a subdirectory, even a matching one",
         {},
         {QStringLiteral("goods.txt")},
         QStringLiteral("*.txt"),
         false},
        {"one matching file", {QStringLiteral("goods.txt")}, {}, QStringLiteral("*.txt"), true},
        {"mask compares without case",
         {QStringLiteral("GOODS.TXT")},
         {},
         QStringLiteral("*.txt"),
         true},
        {"hidden file", {QStringLiteral(".goods.txt")}, {}, QStringLiteral("*.txt"), false},
        {"other extension", {QStringLiteral("goods.csv")}, {}, QStringLiteral("*.txt"), false},
        {"branch file whatever the mask",
         {QStringLiteral("branch1.fx")},
         {},
         QStringLiteral("*.txt"),
         true},
        {"a mask with a path looks nowhere else", {}, {}, QStringLiteral("../*"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory so that files from earlier cases cannot change its
        // result.
        QTemporaryDir fresh;
        for (const QString& f : c.files) {
            QFile file(fresh.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        for (const QString& d : c.dirs)
            ASSERT_TRUE(QDir(fresh.path()).mkdir(d));
        EXPECT_EQ(core::exchangeDirectoryHoldsImportFile(fresh.path(), c.mask), c.expected);
    }
    // A directory that does not exist holds no import file rather than failing.
    EXPECT_FALSE(core::exchangeDirectoryHoldsImportFile(dir.filePath("missing"), "*.txt"));
}

TEST_F(ExchangeDirectory, WatcherRequestsAnImportOncePerPeriodWhileAFileWaits) {
    MemorySettings settings;
    settings.values.Upload = true;
    settings.values.INOUTDIR = dir.path();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("archive")));
    std::atomic<int> requests{0};
    FastClock clock(at(10, 0, 0));
    // The last argument is the check period in milliseconds, 30 s here.
    core::TEventTimer watcher(
        settings, clock, [] { return false; }, [&requests] { ++requests; }, 30000);
    watcher.resume();

    ASSERT_TRUE(clock.waitUntil(at(10, 1, 10)));
    EXPECT_EQ(requests, 0); // a subdirectory is not a file

    touch(QStringLiteral("goods.txt"));
    const QDateTime placed = clock.now();
    // The file stays in place, so each 30 s period asks again: one request within 31 s, two within
    // 61 s.
    ASSERT_TRUE(clock.waitUntil(placed.addSecs(31)));
    EXPECT_EQ(requests, 1);
    ASSERT_TRUE(clock.waitUntil(placed.addSecs(61)));
    EXPECT_EQ(requests, 2);

    // The watcher reads the settings at each check, so switching Upload off stops the requests for
    // the next 70 s without a restart.
    settings.set([](core::EngineSettings& s) { s.Upload = false; });
    const int before = requests;
    const QDateTime off = clock.now();
    ASSERT_TRUE(clock.waitUntil(off.addSecs(70)));
    EXPECT_EQ(requests, before);
    watcher.terminate();
}

// 1572863 is 65535 days of 24 hours plus 23, the largest that fits; 1572864 is 65536 days and,
// like any negative count, gives {0, 0}.
TEST(SplitHours, DaysAndRemainingHours) {
    const std::pair<int, core::DaysAndHours> cases[] = {
        {0, {0, 0}},   {23, {0, 23}},          {24, {1, 0}},      {49, {2, 1}}, {-1, {0, 0}},
        {-48, {0, 0}}, {1572863, {65535, 23}}, {1572864, {0, 0}}, // 65536 days do not fit
    };
    for (const auto& [hours, expected] : cases) {
        SCOPED_TRACE(hours);
        EXPECT_EQ(core::SplitHours(hours), expected);
    }
}

} // namespace

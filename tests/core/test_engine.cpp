// The engine's jobs: the order of job threads, pauses and start/end statuses of
// each request, the automatic-report flags, clear PLU by device type, import,
// refresh before a job, and the request rules on the engine thread.
#include "core/engine.h"
#include "core/engine_test_doubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace zendra;
using namespace zendra::test;
using core::EngineRequest;
using core::JobClass;

namespace {

// Returns an empty list for an empty string, because QString::split on "" gives one empty entry
// rather than none; this lets "" stand for a request that traces nothing, as Terminate does.
QStringList split(const char* text) {
    return text[0] ? QString::fromLatin1(text).split(QLatin1Char(',')) : QStringList();
}

// Fixture that wires every recording double and hook to one shared Trace, so jobs, pauses,
// statuses and hook calls land in a single ordered list that each test compares against an
// expected string.
class EngineJobs : public ::testing::Test {
protected:
    // sink, clock and factory take the trace by reference, so trace must be constructed first;
    // members initialise in declaration order, and trace is declared before them.
    EngineJobs() : sink(trace), clock(trace), factory(trace) {
        // Reads refreshSucceeds when the engine calls it, not when the hook is made, so a test can
        // flip the flag between two requests on the same engine.
        hooks.refreshData = [this] {
            trace.add(QStringLiteral("refresh"));
            return refreshSucceeds;
        };
        hooks.rereadPluSettings = [this] { trace.add(QStringLiteral("reread")); };
        // Ignores the sink it is handed and reports importSucceeds, so import cases choose success
        // or failure without a real import.
        hooks.runImport = [this](platform::NotificationSink&) {
            trace.add(QStringLiteral("import"));
            return importSucceeds;
        };
        hooks.rebuildTree = [this] { trace.add(QStringLiteral("rebuild tree")); };
        // Returns selectedType as it stands at call time, which lets each ClearPLU case set the
        // type just before its run.
        hooks.selectedDeviceType = [this] { return selectedType; };
        // Every test starts with all upload switches off, so only the switches a test names
        // produce jobs.
        onlySwitches({});
    }

    // Every upload switch off except the given ones.
    void onlySwitches(std::initializer_list<bool core::UploadSwitches::*> on) {
        // Clears UPLDFiles, sets each of the fourteen listed members false explicitly, and then
        // turns on the given ones; an empty list leaves every switch off.
        settings.set([&](core::EngineSettings& s) {
            s.UPLDFiles = {};
            for (bool core::UploadSwitches::*member :
                 {&core::UploadSwitches::COM, &core::UploadSwitches::PRN,
                  &core::UploadSwitches::SCROLLMSG, &core::UploadSwitches::LOG,
                  &core::UploadSwitches::KBRD, &core::UploadSwitches::ING,
                  &core::UploadSwitches::SHP, &core::UploadSwitches::DEP,
                  &core::UploadSwitches::MGR, &core::UploadSwitches::SMG,
                  &core::UploadSwitches::OPR, &core::UploadSwitches::PICT,
                  &core::UploadSwitches::PSCROLL, &core::UploadSwitches::SYNC})
                s.UPLDFiles.*member = false;
            // Runs after the reset loop, so every named switch ends up on whatever the loop did.
            for (bool core::UploadSwitches::*member : on)
                s.UPLDFiles.*member = true;
        });
    }

    // Runs one request on this thread and returns the trace without the
    // refresh steps.
    QStringList run(EngineRequest request) {
        // A fresh engine for each call, so no engine state carries between runs; only settings,
        // the trace and the doubles' counters persist.
        core::TEngine engine(factory, sink, settings, hooks, clock, {false});
        // Clearing after construction keeps anything traced while the engine is built out of the
        // result.
        trace.clear();
        // Serves the request synchronously on the calling thread; start() is never called here.
        engine.runRequest(request);
        QStringList entries = trace.entries();
        // Refresh and reread come before every job and are checked on their own in
        // RefreshBeforeEachJobRereadsSettingsOnlyWhenItWorked, so they are dropped here to keep
        // the expected strings about jobs and statuses.
        entries.removeAll(QStringLiteral("refresh"));
        entries.removeAll(QStringLiteral("reread"));
        return entries;
    }

    Trace trace;
    TraceSink sink;
    TraceClock clock;
    RecordingFactory factory;
    MemorySettings settings;
    core::EngineHooks hooks;
    bool refreshSucceeds = true;
    bool importSucceeds = true;
    // Zero is the counter-scale type in the ClearPLU table, and std::nullopt stands for no device
    // opened yet.
    std::optional<int> selectedType = 0;
};

// PLU code 0 reaches four channels back to back, with no pause between them. A single pause then
// precedes the logotype job; its length follows DelayBtwFiles, 2 here with the setting untouched
// and 7 in the full pass.
TEST_F(EngineJobs, UploadWithPlusAndLogotypesRunsFourPluJobsThenPausedLogotypes) {
    onlySwitches({&core::UploadSwitches::COM, &core::UploadSwitches::LOG});
    EXPECT_EQ(run(EngineRequest::StartUpload),
              split("status 33,TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,pause 2,"
                    "TUploader 4,status 11"));
    // Each StartUpload records one upload, marks today as uploading, and stamps the upload with
    // the trace clock's time.
    EXPECT_EQ(settings.uploadsRecorded, 1);
    EXPECT_TRUE(settings.todayUploading);
    EXPECT_EQ(settings.uploadDate, clock.nowValue);
}

TEST_F(EngineJobs, FullPassRunsEveryKindInFixedOrder) {
    onlySwitches(
        {&core::UploadSwitches::COM, &core::UploadSwitches::PRN, &core::UploadSwitches::SCROLLMSG,
         &core::UploadSwitches::LOG, &core::UploadSwitches::KBRD, &core::UploadSwitches::ING,
         &core::UploadSwitches::SHP, &core::UploadSwitches::DEP, &core::UploadSwitches::MGR,
         &core::UploadSwitches::SMG, &core::UploadSwitches::OPR, &core::UploadSwitches::PICT,
         &core::UploadSwitches::PSCROLL, &core::UploadSwitches::SYNC});
    // ClearScales adds the clear job (TUploader 16) ahead of the PLUs. ingredientsByReference also
    // sends ingredients (code 9) to TUploader, and LoadSpecMessages adds the FTP channel for
    // special messages (code 12).
    settings.set([](core::EngineSettings& s) {
        s.ClearScales = true;
        s.DelayBtwFiles = 7;
        s.ingredientsByReference = true;
        s.LoadSpecMessages = true;
    });
    // Neither the clear job nor the PLU group is preceded by a pause. Each later kind that goes to
    // TUploader gets one pause of DelayBtwFiles, here 7, while the other channels of the same code
    // follow with no pause of their own.
    EXPECT_EQ(run(EngineRequest::StartUpload),
              split("status 33,TUploader 16,"
                    "TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,"
                    "pause 7,TUploader 5,"
                    "pause 7,TUploader 9,TFTPUploader 9,TMarkUploader 9,THi700 9,"
                    "pause 7,TUploader 7,pause 7,TUploader 11,pause 7,TUploader 10,"
                    "pause 7,TUploader 12,TFTPUploader 12,"
                    "pause 7,TUploader 2,pause 7,TUploader 1,pause 7,TUploader 4,"
                    "pause 7,TUploader 18,pause 7,TUploader 20,pause 7,TUploader 21,"
                    "pause 7,TUploader 25,status 11"));
}

// Each case starts from default EngineSettings, applies its switches and its change, then limits
// the factory to its channels and checks the trace and the single recorded upload.
TEST_F(EngineJobs, PassVariants) {
    struct Case {
        const char* name;
        std::initializer_list<bool core::UploadSwitches::*> on;
        std::function<void(core::EngineSettings&)> change;
        // The job classes the factory can create; a job for any other class leaves no trace,
        // standing in for a build without that channel.
        std::set<JobClass> channels;
        const char* expected;
    };
    const std::set<JobClass> all{JobClass::Uploader, JobClass::FtpUploader, JobClass::MarkUploader,
                                 JobClass::Hi700, JobClass::FiliaxUploader};
    const Case cases[] = {
        {"ingredients without the PLU's reference skip the scales and the pause",
         {&core::UploadSwitches::ING},
         [](core::EngineSettings&) {},
         all,
         "status 33,TFTPUploader 9,TMarkUploader 9,THi700 9,status 11"},
        {"special messages without the packer switch go to scales only",
         {&core::UploadSwitches::SMG},
         [](core::EngineSettings&) {},
         all,
         "status 33,pause 2,TUploader 12,status 11"},
        {"a channel this build lacks is skipped, the rest still run",
         {&core::UploadSwitches::COM, &core::UploadSwitches::LOG},
         [](core::EngineSettings&) {},
         {JobClass::Uploader},
         "status 33,TUploader 0,pause 2,TUploader 4,status 11"},
        {"branch server runs only the branch export",
         {&core::UploadSwitches::COM, &core::UploadSwitches::LOG},
         [](core::EngineSettings& s) {
             // With FiliaxServer set, the whole pass becomes the branch export alone. Even the
             // ClearScales clear job and the switched-on logotypes do not run.
             s.FiliaxServer = true;
             s.ClearScales = true;
         },
         all,
         "status 33,TFiliaxUploader 0,status 11"},
        {"nothing switched on still frames the job",
         {},
         [](core::EngineSettings&) {},
         all,
         "status 33,status 11"},
        {"a negative pause is not made",
         {&core::UploadSwitches::SHP},
         [](core::EngineSettings& s) { s.DelayBtwFiles = -5; },
         all,
         "status 33,TUploader 7,status 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to EngineSettings{} keeps one case's change, such as FiliaxServer or a
        // negative delay, from leaking into the next.
        settings.values = core::EngineSettings{};
        onlySwitches(c.on);
        settings.set(c.change);
        // The set called all includes FiliaxUploader, which only the branch-server case uses.
        factory.available = c.channels;
        // Reset so that every case, even the one with nothing switched on, must record exactly one
        // upload.
        settings.uploadsRecorded = 0;
        EXPECT_EQ(run(EngineRequest::StartUpload), split(c.expected));
        EXPECT_EQ(settings.uploadsRecorded, 1);
    }
}

// DownLoadReport goes to three channels without Hi700, and DownLoadTransReport runs two codes on
// TUploader alone. Terminate runs no job and no status frame.
TEST_F(EngineJobs, OtherRequestsRunTheirJobs) {
    const std::pair<EngineRequest, const char*> cases[] = {
        {EngineRequest::DownLoadReport,
         "status 33,TUploader 8,TFTPUploader 8,TMarkUploader 8,status 11"},
        {EngineRequest::DownLoadTransReport, "status 33,TUploader 22,TUploader 23,status 11"},
        {EngineRequest::UploadPSWD, "status 33,TUploader 17,status 11"},
        {EngineRequest::Terminate, ""},
    };
    for (const auto& [request, expected] : cases) {
        // The enum's integer value labels a failing case.
        SCOPED_TRACE(int(request));
        EXPECT_EQ(run(request), split(expected));
    }
}

// Only the low seven bits of the type are used, so 12|0x80 (140) masks to 12. Types 0, 6 and 14
// get a framed clear (code 13) on TUploader, and 12 gets a bare Hi700 job with no status frame.
// The other types listed, and no device at all, run nothing.
TEST_F(EngineJobs, ClearPluDependsOnTheSelectedDeviceType) {
    const std::pair<std::optional<int>, const char*> cases[] = {
        {0, "status 33,TUploader 13,status 11"},  // counter scale
        {6, "status 33,TUploader 13,status 11"},  // SM-700
        {14, "status 33,TUploader 13,status 11"}, // last known type
        {12, "THi700 13"},                        // HI-700: no start or end
        {12 | 0x80, "THi700 13"},                 // only the low 7 bits count
        {3, ""},                                  // packer
        {4, ""},                                  // labeller
        {7, ""},                                  // 4600 packer
        {15, ""},                                 // unknown type
        {std::nullopt, ""},                       // no device opened yet
    };
    for (const auto& [type, expected] : cases) {
        // A missing type is shown as -1 in the failure label.
        SCOPED_TRACE(type.value_or(-1));
        selectedType = type;
        EXPECT_EQ(run(EngineRequest::ClearPLU), split(expected));
    }
}

// With factory.traceFlags set, each job's trace entry carries two auto= flags. The expected
// strings pin their values for automatic reports and for reports the user asks for.
TEST_F(EngineJobs, UploadFollowedByAutomaticReportsCarriesTheirFlags) {
    onlySwitches({&core::UploadSwitches::SHP});
    settings.set([](core::EngineSettings& s) {
        s.ReportAfterIMP = true;
        s.TransReportAfterIMP = true;
    });
    factory.traceFlags = true;
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    trace.clear();
    engine.runRequest(EngineRequest::StartUpload);
    QStringList entries = trace.entries();
    entries.removeAll(QStringLiteral("refresh"));
    entries.removeAll(QStringLiteral("reread"));
    // One StartUpload call yields three separately framed runs. The upload comes first, then the
    // report because of ReportAfterIMP, then the transaction report because of
    // TransReportAfterIMP.
    EXPECT_EQ(entries, split("status 33,pause 2,TUploader 7 auto=0/0,status 11,"
                             "status 33,TUploader 8 auto=1/0,TFTPUploader 8 auto=1/0,"
                             "TMarkUploader 8 auto=1/0,status 11,"
                             "status 33,TUploader 22 auto=1/1,TUploader 23 auto=1/1,status 11"));

    // Asked for by the user, the reports are not automatic.
    trace.clear();
    // Uses the same engine as the automatic run, so the first flag must drop back to 0 for both
    // reports the user asks for.
    engine.runRequest(EngineRequest::DownLoadReport);
    engine.runRequest(EngineRequest::DownLoadTransReport);
    const QStringList user = trace.entries();
    EXPECT_TRUE(user.contains(QStringLiteral("TUploader 8 auto=0/1")));
    EXPECT_TRUE(user.contains(QStringLiteral("TUploader 22 auto=0/0")));
}

// The tree is rebuilt only after a successful import, and the upload runs only if
// UploadAfterImport is also set. A failed import ends the request after the import step, and the
// import itself gets no status frame.
TEST_F(EngineJobs, ImportRebuildsTreeAndUploadsOnlyAfterSuccess) {
    onlySwitches({&core::UploadSwitches::SHP});
    struct Case {
        bool importOk;
        bool uploadAfter;
        const char* expected;
    } const cases[] = {
        {true, true, "import,rebuild tree,status 33,pause 2,TUploader 7,status 11"},
        {true, false, "import,rebuild tree"},
        {false, true, "import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        importSucceeds = c.importOk;
        settings.set([&](core::EngineSettings& s) {
            s.UploadAfterImport = c.uploadAfter;
            // Even the upload that follows a successful import chains no report.
            s.ReportAfterIMP = true; // belongs to the upload request, not to imports
        });
        EXPECT_EQ(run(EngineRequest::StartImport), split(c.expected));
    }
}

// Settings are reread only after a refresh that returned true, but a failed refresh does not stop
// the job. Terminate runs neither step, yet still sets terminated().
TEST_F(EngineJobs, RefreshBeforeEachJobRereadsSettingsOnlyWhenItWorked) {
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    trace.clear();
    engine.runRequest(EngineRequest::UploadPSWD);
    // Unfiltered here, so the refresh, then reread, order ahead of the status frame is checked.
    EXPECT_EQ(trace.entries(), split("refresh,reread,status 33,TUploader 17,status 11"));

    refreshSucceeds = false;
    trace.clear();
    engine.runRequest(EngineRequest::UploadPSWD);
    EXPECT_EQ(trace.entries(), split("refresh,status 33,TUploader 17,status 11"));

    trace.clear();
    engine.runRequest(EngineRequest::Terminate);
    EXPECT_TRUE(trace.entries().isEmpty());
    EXPECT_TRUE(engine.terminated());
}

// A job whose body throws still shows in the trace. The remaining channels and the closing status
// still run, and the exception does not escape runRequest.
TEST_F(EngineJobs, JobThatThrowsDoesNotStopThePass) {
    onlySwitches({&core::UploadSwitches::COM});
    factory.body = [](const core::JobRequest& request, platform::NotificationSink&) {
        if (request.jobClass == JobClass::FtpUploader)
            throw std::runtime_error("broken channel");
    };
    EXPECT_EQ(run(EngineRequest::StartUpload),
              split("status 33,TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,status 11"));
}

// The jobs of one request run in turn on the thread that serves it, inside the
// scope it opened for them (their shared database session); the scope ends
// after the last job, on that thread, and every request opens its own.
TEST_F(EngineJobs, JobsOfARequestRunInsideItsScopeOnItsThread) {
    onlySwitches({&core::UploadSwitches::COM});
    std::mutex mutex;
    std::vector<std::thread::id> threads; // the scope's, then each job's
    // A null shared_ptr with a custom deleter still calls that deleter when its last owner
    // releases it, so releasing the scope object marks the scope's end.
    hooks.requestScope = [&] {
        trace.add(QStringLiteral("scope"));
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        // The deleter captures the test's locals by reference; this holds because both engines are
        // destroyed before those locals go out of scope.
        return std::shared_ptr<void>(nullptr, [&](void*) {
            trace.add(QStringLiteral("scope ends"));
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
        });
    };
    factory.body = [&](const core::JobRequest&, platform::NotificationSink&) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
    };
    const QStringList expected =
        split("scope,status 33,TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,status 11,"
              "scope ends");
    EXPECT_EQ(run(EngineRequest::StartUpload), expected);
    // Six thread ids are expected: the scope's opening, the four PLU jobs and the scope's end.
    ASSERT_EQ(threads.size(), 6u);
    for (const std::thread::id thread : threads)
        EXPECT_EQ(thread, std::this_thread::get_id());

    // On the engine thread the same, once per request.
    threads.clear();
    trace.clear();
    {
        core::TEngine engine(factory, sink, settings, hooks, clock, {false});
        engine.start();
        // The test waits until the engine waits before raising, because a request raised while
        // nobody waits is dropped.
        ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
        engine.RequestUpload();
        // Polls for up to 10 s, because the request now runs on the engine's own thread.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!trace.entries().contains(QStringLiteral("scope ends")) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // By this point the block has destroyed the engine, so its thread has stopped writing to the
    // trace.
    QStringList entries = trace.entries();
    entries.removeAll(QStringLiteral("refresh"));
    entries.removeAll(QStringLiteral("reread"));
    EXPECT_EQ(entries, expected);
    ASSERT_EQ(threads.size(), 6u);
    for (const std::thread::id thread : threads) {
        // Every id matches the first one recorded, the engine thread's, and none matches the test
        // thread.
        EXPECT_EQ(thread, threads.front());
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

// On the engine thread.

// A one-shot command told to end: the running job is asked to stop, the job
// threads still to come are skipped, and the next request runs in full again.
TEST_F(EngineJobs, AbandonedRequestStopsItsJobAndSkipsTheRest) {
    onlySwitches({&core::UploadSwitches::COM, &core::UploadSwitches::SHP});
    Gate gate;
    // The gate holds the first job until the stopper opens it, so abandonCurrentRequest lands
    // while that job is still running.
    factory.firstJobGate = &gate;
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    trace.clear();
    std::thread stopper([&] {
        EXPECT_TRUE(gate.waitReached(std::chrono::seconds(5)));
        // Abandoning before opening the gate means the held job sees the stop request, traced as
        // "stop TUploader 0", while it is still blocked.
        engine.abandonCurrentRequest();
        gate.open();
    });
    const auto jobs = [&] {
        QStringList entries = trace.entries();
        entries.removeAll(QStringLiteral("refresh"));
        entries.removeAll(QStringLiteral("reread"));
        trace.clear();
        return entries;
    };
    engine.runRequest(EngineRequest::StartUpload);
    stopper.join();
    // The other PLU channels and the shop job are skipped, but the pause before the skipped kind
    // and the closing status are still traced.
    EXPECT_EQ(jobs(), split("status 33,TUploader 0,stop TUploader 0,pause 2,status 11"));

    // The second request runs in full, so abandoning applies only to the request that was running.
    engine.runRequest(EngineRequest::StartUpload);
    EXPECT_EQ(jobs(), split("status 33,TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,"
                            "pause 2,TUploader 7,status 11"));
}

class EngineThread : public EngineJobs {
protected:
    // Reads the trace without clearing it, so each test checks everything the engine thread has
    // traced since it was built.
    QStringList jobsAndStatuses() const {
        QStringList entries = trace.entries();
        entries.removeAll(QStringLiteral("refresh"));
        entries.removeAll(QStringLiteral("reread"));
        return entries;
    }
};

TEST_F(EngineThread, UploadDuringAnUploadHasNoEffect) {
    onlySwitches({&core::UploadSwitches::SHP});
    Gate gate;
    factory.firstJobGate = &gate;
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    engine.RequestUpload();
    ASSERT_TRUE(gate.waitReached(std::chrono::seconds(5)));
    // The engine counts as busy while the first job is held at the gate.
    EXPECT_TRUE(engine.busy());

    // Both requests are raised while the job runs, so they are dropped rather than queued.
    engine.RequestUpload();
    engine.RequestReport();
    gate.open();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    // Gives a wrongly queued request time to start before checking busy() and the trace.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(engine.busy());
    EXPECT_EQ(jobsAndStatuses(), split("status 33,pause 2,TUploader 7,status 11"));
}

TEST_F(EngineThread, TerminateDuringAJobEndsTheEngineAfterIt) {
    onlySwitches({&core::UploadSwitches::SHP});
    Gate gate;
    factory.firstJobGate = &gate;
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    engine.RequestUpload();
    ASSERT_TRUE(gate.waitReached(std::chrono::seconds(5)));
    // Terminate arrives while the job is held; the job still finishes with its closing status
    // before the engine ends.
    engine.RequestTerminate();
    // Opens the gate 50 ms later from another thread, so waitForEnd is already blocking when the
    // job is released.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    engine.waitForEnd();
    opener.join();
    EXPECT_TRUE(engine.terminated());
    EXPECT_EQ(jobsAndStatuses(), split("status 33,pause 2,TUploader 7,status 11"));
}

// A request for chosen devices hands them to each job it creates; one dropped
// while a job runs leaves them nowhere, and the requests after it (a timer's,
// a window's) reach every device again.
TEST_F(EngineThread, ChosenDevicesReachTheJobsOfTheirRequestOnly) {
    onlySwitches({&core::UploadSwitches::SHP, &core::UploadSwitches::DEP});
    std::mutex mutex;
    QStringList seen;
    factory.body = [&mutex, &seen](const core::JobRequest& request, platform::NotificationSink&) {
        QStringList devices;
        // A request with no device list is shown as "all", and a list is joined with '/'.
        for (const int device : request.devices.value_or(std::vector<int>{}))
            devices << QString::number(device);
        std::lock_guard lock(mutex);
        seen << QStringLiteral("%1:%2")
                    .arg(request.jobCode)
                    .arg(request.devices ? devices.join(QLatin1Char('/')) : QStringLiteral("all"));
    };
    Gate gate;
    factory.firstJobGate = &gate;
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    EXPECT_TRUE(engine.raise(EngineRequest::StartUpload, std::vector{3, 5}));
    ASSERT_TRUE(gate.waitReached(std::chrono::seconds(5)));
    // Raising while a job runs returns false, and device 9 reaches no job.
    EXPECT_FALSE(engine.raise(EngineRequest::UploadPSWD, std::vector{9}));
    gate.open();
    for (EngineRequest request : {EngineRequest::StartUpload, EngineRequest::UploadPSWD}) {
        ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
        const int before = factory.created;
        engine.raise(request);
        // Waits up to 2.5 s until the factory has created a job for this request and the engine is
        // idle again.
        for (int i = 0; i < 500 && (factory.created == before || engine.busy()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    std::lock_guard lock(mutex);
    // Both jobs of the chosen-device upload got 3/5. The later upload and the password upload,
    // raised without devices, reached all devices.
    EXPECT_EQ(seen, split("7:3/5,11:3/5,7:all,11:all,17:all"));
}

// Each request raised once while the engine waits must run exactly once, with no repeat.
TEST_F(EngineThread, EachRequestRunsOnceWhenRaisedWhileWaiting) {
    core::TEngine engine(factory, sink, settings, hooks, clock, {false});
    engine.start();
    for (EngineRequest request : {EngineRequest::UploadPSWD, EngineRequest::DownLoadTransReport}) {
        ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
        const int before = factory.created;
        engine.raise(request);
        // Wait for the job to be taken and finished.
        for (int i = 0; i < 500 && (factory.created == before || engine.busy()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    EXPECT_EQ(jobsAndStatuses(),
              split("status 33,TUploader 17,status 11,status 33,TUploader 22,TUploader 23,"
                    "status 11"));
}

} // namespace

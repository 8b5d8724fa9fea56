// The engine's request events (drop-while-busy, wait order) and requests sent
// from another process through the request socket.
#include "core/engine.h"
#include "core/engine_request_server.h"
#include "core/engine_requests.h"
#include "core/engine_test_doubles.h"
#include "support/environment.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace zendra;
using namespace zendra::test;
using core::EngineRequest;

namespace {

// Three requests raised together are served one per wake-up. waitAny returns StartUpload, first in
// wait order though raised last, and leaves the wait state.
TEST(EngineEvents, RequestsRaisedTogetherAreServedOnePerWakeUpInWaitOrder) {
    core::EngineEvents events;
    events.resetAndEnterWait();
    events.raise(EngineRequest::DownLoadTransReport);
    events.raise(EngineRequest::DownLoadReport);
    events.raise(EngineRequest::StartUpload);
    EXPECT_EQ(events.waitAny(), EngineRequest::StartUpload);
    EXPECT_FALSE(events.waiting());

    // The others are dropped by the next reset.
    events.resetAndEnterWait();
    // resetAndEnterWait drops the two unserved requests and waits again, so only UploadPSWD is
    // served next.
    EXPECT_TRUE(events.waiting());
    events.raise(EngineRequest::UploadPSWD);
    EXPECT_EQ(events.waitAny(), EngineRequest::UploadPSWD);
}

// raise returns true only when the request will be served. It returns false while nobody waits, or
// when a pending request comes earlier in wait order. Terminate always returns true.
TEST(EngineEvents, RaisingSaysWhetherTheRequestIsServedOrDropped) {
    core::EngineEvents events;
    EXPECT_FALSE(events.raise(EngineRequest::StartImport)) << "nobody waits: a job runs";
    events.resetAndEnterWait();
    EXPECT_TRUE(events.raise(EngineRequest::DownLoadReport));
    EXPECT_FALSE(events.raise(EngineRequest::DownLoadTransReport))
        << "after a pending request in wait order";
    EXPECT_TRUE(events.raise(EngineRequest::StartUpload)) << "before it in wait order";
    EXPECT_EQ(events.waitAny(), EngineRequest::StartUpload);
    EXPECT_FALSE(events.raise(EngineRequest::UploadPSWD)) << "the job runs";
    EXPECT_TRUE(events.raise(EngineRequest::Terminate)) << "never dropped";
}

// Requests raised together are one job: it reaches every device either asked
// for. A dropped request leaves its devices nowhere; the reset forgets them.
TEST(EngineEvents, DevicesOfRequestsServedTogether) {
    using Devices = std::optional<std::vector<int>>;
    // Devices of requests raised together merge into one job. Two lists give their union, sorted
    // and without duplicates ({4,2} and {2,7} give {2,4,7}); a missing list on either side means
    // all devices and wins.
    struct Case {
        const char* name;
        Devices first, second, served;
    };
    const Case cases[] = {
        {"two lists: their union", std::vector{4, 2}, std::vector{2, 7}, std::vector{2, 4, 7}},
        {"a list, then all devices", std::vector{4}, std::nullopt, std::nullopt},
        {"all devices, then a list", std::nullopt, std::vector{4}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::EngineEvents events;
        events.resetAndEnterWait();
        ASSERT_TRUE(events.raise(EngineRequest::StartUpload, c.first));
        ASSERT_TRUE(events.raise(EngineRequest::StartUpload, c.second));
        EXPECT_EQ(events.waitAny(), EngineRequest::StartUpload);
        EXPECT_EQ(events.devicesOf(EngineRequest::StartUpload), c.served);
    }

    // A request dropped because nobody waits leaves no devices behind for the one served later.
    core::EngineEvents events;
    EXPECT_FALSE(events.raise(EngineRequest::UploadPSWD, std::vector{5})) << "a job runs";
    events.resetAndEnterWait();
    EXPECT_TRUE(events.raise(EngineRequest::UploadPSWD));
    EXPECT_EQ(events.waitAny(), EngineRequest::UploadPSWD);
    EXPECT_EQ(events.devicesOf(EngineRequest::UploadPSWD), std::nullopt);
    // Dropped while UploadPSWD runs, the {5} leaves the running job's devices as all.
    EXPECT_FALSE(events.raise(EngineRequest::UploadPSWD, std::vector{5})) << "the job runs";
    EXPECT_EQ(events.devicesOf(EngineRequest::UploadPSWD), std::nullopt);
    events.resetAndEnterWait();
    EXPECT_TRUE(events.raise(EngineRequest::StartUpload, std::vector{1}));
    // The second reset forgets the {1} raised for StartUpload.
    events.resetAndEnterWait();
    EXPECT_EQ(events.devicesOf(EngineRequest::StartUpload), std::nullopt) << "after the reset";
}

// Terminate raised before the reset is still served after it, whereas the StartImport raised with
// it is gone.
TEST(EngineEvents, TerminateSurvivesTheReset) {
    core::EngineEvents events;
    events.raise(EngineRequest::StartImport);
    events.raise(EngineRequest::Terminate);
    events.resetAndEnterWait();
    EXPECT_EQ(events.waitAny(), EngineRequest::Terminate);
}

// Only the exact, case-sensitive name with the _Event suffix maps to a request; anything else
// gives nullopt.
TEST(EngineEvents, NamesMapToTheirWaitIndex) {
    EXPECT_EQ(core::engineRequestFromName("ZENDRATerminate_Event"), EngineRequest::Terminate);
    EXPECT_EQ(core::engineRequestFromName("ZENDRAStartUpload_Event"), EngineRequest::StartUpload);
    EXPECT_EQ(core::engineRequestFromName("ZENDRADownLoadTransReport_Event"),
              EngineRequest::DownLoadTransReport);
    EXPECT_EQ(core::engineRequestFromName("ZENDRAStartUpload"), std::nullopt);
    EXPECT_EQ(core::engineRequestFromName("zendrastartupload_event"), std::nullopt);
}

TEST(EngineRequestsFromProcesses, SignalFromAnotherProcessStartsAnUpload) {
    TestEnvironment environment;
    Trace trace;
    TraceSink sink(trace);
    TraceClock clock(trace);
    RecordingFactory factory(trace);
    MemorySettings settings;
    // Only COM is set on among the switches assigned here, so the pass is the four PLU channel
    // jobs checked below.
    settings.values.UPLDFiles = {};
    settings.values.UPLDFiles.COM = true;
    settings.values.UPLDFiles.PRN = false;
    settings.values.UPLDFiles.SCROLLMSG = false;
    settings.values.UPLDFiles.LOG = false;
    settings.values.UPLDFiles.ING = false;
    settings.values.UPLDFiles.SHP = false;
    settings.values.UPLDFiles.DEP = false;
    settings.values.UPLDFiles.MGR = false;

    // Empty hooks trace no refresh or reread, so the trace below is compared unfiltered.
    core::TEngine engine(factory, sink, settings, {}, clock, {false});
    QString error;
    // The returned server must stay alive for the socket to accept requests; on failure it is
    // empty and error says why.
    auto server = core::listenForEngineRequests(engine, &error);
    ASSERT_TRUE(server) << error.toStdString();
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));

    // Another process of the same user, speaking the socket protocol.
    const QString script = QStringLiteral("import socket,sys\n"
                                          "s=socket.socket(socket.AF_UNIX)\n"
                                          "s.connect(sys.argv[1])\n"
                                          "s.sendall(b'ZENDRAStartUpload_Event\\n')\n"
                                          "print(s.recv(64).decode().strip())\n");
    QProcess client;
    // The client connects to the Unix socket, sends the name as one line and prints the reply,
    // which must be OK.
    client.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, server->socketPath()});
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.readAllStandardOutput().trimmed(), "OK");

    // Polls for up to 2 s for the closing status from the engine thread.
    for (int i = 0; i < 400 && !trace.entries().contains(QStringLiteral("status 11")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(trace.entries(),
              QString::fromLatin1(
                  "status 33,TUploader 0,TFTPUploader 0,TMarkUploader 0,THi700 0,status 11")
                  .split(QLatin1Char(',')));
    EXPECT_EQ(settings.uploadsRecorded, 1);

    // An unknown name is refused and starts nothing.
    QString reply;
    // An unknown name is answered with Rejected, and factory.created stays at the four jobs of the
    // one upload.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRAStartEverything_Event"), &reply),
              platform::SendResult::Rejected);
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    EXPECT_EQ(factory.created, 4);

    // A terminate request from outside ends the engine.
    EXPECT_EQ(platform::sendRequest(QStringLiteral("ZENDRATerminate_Event")),
              platform::SendResult::Sent);
    engine.waitForEnd();
    EXPECT_TRUE(engine.terminated());
}

// A job that runs until it is asked to stop.
class StoppableJob : public core::Job {
public:
    explicit StoppableJob(std::atomic<int>& stopped) : stopped_(stopped) {}
    // Sets running under the lock and then blocks until requestStop or 20 s pass; stopped_ counts
    // only the waits a stop request ended.
    void run() override {
        std::unique_lock lock(mutex_);
        running = true;
        // The predicate makes a stop that arrives before the wait starts end it at once.
        if (changed_.wait_for(lock, std::chrono::seconds(20), [this] { return stop_; }))
            ++stopped_;
    }
    void requestStop() override {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    std::atomic<bool> running{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    // Refers to the factory's counter, so the factory must outlive every job it made.
    std::atomic<int>& stopped_;
};

class StoppableJobs : public core::JobFactory {
public:
    std::unique_ptr<core::Job> create(const core::JobRequest& request,
                                      platform::NotificationSink&) override {
        // In labeller-PLU mode, every request other than MarkUploader code 0 gets nullptr instead
        // of a job.
        if (onlyLabellerPlus &&
            (request.jobClass != core::JobClass::MarkUploader || request.jobCode != 0))
            return nullptr;
        ++created;
        auto job = std::make_unique<StoppableJob>(stopped);
        // Keeps a raw pointer to the newest job so the test thread can see it running; the
        // returned unique_ptr gives ownership to the caller.
        current = job.get();
        return job;
    }
    bool onlyLabellerPlus = true; // else a job for every request
    std::atomic<StoppableJob*> current{nullptr};
    std::atomic<int> created{0};
    std::atomic<int> stopped{0};
};

TEST(EngineRequestsFromProcesses, StopRequestReachesTheRunningJob) {
    TestEnvironment environment;
    Trace trace;
    TraceSink sink(trace);
    TraceClock clock(trace);
    StoppableJobs factory;
    MemorySettings settings;
    core::TEngine engine(factory, sink, settings, {}, clock, {false});
    QString error;
    auto server = core::listenForEngineRequests(engine, &error);
    ASSERT_TRUE(server) << error.toStdString();
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    // With nothing running the word is taken and does nothing.
    EXPECT_EQ(platform::sendRequest(QString::fromLatin1(core::kStopJobRequestName.data())),
              platform::SendResult::Sent);

    engine.RequestUpload();
    // Polls for up to 10 s until the labeller PLU job has started and is blocking.
    for (int i = 0; i < 2000 && !(factory.current && factory.current.load()->running); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(factory.current && factory.current.load()->running);
    EXPECT_EQ(platform::sendRequest(QString::fromLatin1(core::kStopJobRequestName.data())),
              platform::SendResult::Sent);
    // The stop ends the job long before its 20 s, so the engine is back to waiting with exactly
    // one stop counted.
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(10)));
    EXPECT_EQ(factory.stopped, 1);
    engine.RequestTerminate();
    engine.waitForEnd();
}

// Asked to stop the running job, termination also stops every job after it. All four PLU jobs are
// created and stopped, and under 5 s elapse where each would otherwise block for 20 s.
TEST(EngineTermination, StoppingTerminationEndsTheRunningJobAndEveryJobAfterIt) {
    Trace trace;
    TraceSink sink(trace);
    TraceClock clock(trace);
    StoppableJobs factory;
    factory.onlyLabellerPlus = false;
    MemorySettings settings;
    // PLUs only: four jobs, one per channel.
    settings.values.UPLDFiles = {};
    for (bool core::UploadSwitches::*kind :
         {&core::UploadSwitches::PRN, &core::UploadSwitches::SCROLLMSG, &core::UploadSwitches::LOG,
          &core::UploadSwitches::ING, &core::UploadSwitches::SHP, &core::UploadSwitches::DEP,
          &core::UploadSwitches::MGR})
        settings.values.UPLDFiles.*kind = false;
    core::TEngine engine(factory, sink, settings, {}, clock, {false});
    engine.start();
    ASSERT_TRUE(engine.waitUntilWaiting(std::chrono::seconds(5)));
    engine.RequestUpload();
    for (int i = 0; i < 2000 && !(factory.current && factory.current.load()->running); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(factory.current && factory.current.load()->running);

    const auto began = std::chrono::steady_clock::now();
    engine.RequestTerminateStoppingJobs();
    engine.waitForEnd();
    // Each job would otherwise run its 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_TRUE(engine.terminated());
    EXPECT_EQ(factory.created, 4);
    EXPECT_EQ(factory.stopped, 4);
}

} // namespace

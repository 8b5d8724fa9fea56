// The channel job factory plugged into the engine: an upload request reaches the
// simulated scales through TUploader, channels not built are skipped, and the
// clear-PLU request reaches the selected device. Addresses 127.0.0.41-49.
#include "channels/job_factory.h"
#include "core/engine.h"

#include "../scalelink/scale_test_support.h"
#include "../scalelink/scripted_records.h"
#include "devsim/scale_simulator.h"
#include "localisation/language_convertor.h"
#include "scalelink/link_files.h"
#include "support/database_fixture.h"

using namespace zendra;
using namespace std::chrono_literals;
using devsim::ScaleSimulator;

namespace {

// current() hands back `values` as set by the test. There is no last upload date and today never
// counts as uploading; the two write calls do nothing, so the engine's upload bookkeeping leaves
// no state behind.
class FixedEngineSettings : public core::EngineSettingsSource {
public:
    core::EngineSettings values;
    core::EngineSettings current() override { return values; }
    QDateTime readUploadDate() override { return {}; }
    bool readTodayUploading() override { return false; }
    void writeTodayUploadingFalse() override {}
    void recordUpload(const QDateTime&) override {}
};

// Fixture with two simulated scales, 41 and 42. Each is stored as a type 0 device, upload-active
// for user 1 and bound to object 1.
class JobFactoryTest : public test::DatabaseTest {
protected:
    std::vector<std::unique_ptr<ScaleSimulator>> scales;
    test::RecordingSink sink;
    test::ScriptedEchoTest echo;
    test::ScriptedRecords records;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    FixedEngineSettings engineSettings;
    catalogue::Settings settings;
    // Read through the factory's lambda each time it is called, so a value set after factory()
    // still reaches later jobs.
    std::optional<int> selected;

    void SetUp() override {
        test::DatabaseTest::SetUp();
        echo.answerAll = true;
        // The flags are value-initialised first, then seven kinds are cleared one by one, so those
        // kinds are off whatever the defaults are.
        engineSettings.values.UPLDFiles = {};
        for (bool* off :
             {&engineSettings.values.UPLDFiles.PRN, &engineSettings.values.UPLDFiles.SCROLLMSG,
              &engineSettings.values.UPLDFiles.LOG, &engineSettings.values.UPLDFiles.ING,
              &engineSettings.values.UPLDFiles.SHP, &engineSettings.values.UPLDFiles.DEP,
              &engineSettings.values.UPLDFiles.MGR})
            *off = false;
        for (int number : {41, 42}) {
            const QString ip = QStringLiteral("127.0.0.%1").arg(number);
            sql("insert into SETUP (NUM, IP, Type, UPLDBusy) values (?, ?, 0, ?)",
                {number, ip, false});
            sql("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, ?, ?)",
                {number, true});
            sql("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, ?, 10)", {number});
            scales.push_back(std::make_unique<ScaleSimulator>(ip, number));
            // A simulator that fails to start aborts SetUp.
            ASSERT_TRUE(scales.back()->start());
        }
    }
    void TearDown() override {
        // Scales are stopped before the database fixture is torn down.
        scales.clear();
        test::DatabaseTest::TearDown();
    }

    channels::ChannelJobFactory factory() {
        // Settings, user and selection are lambdas evaluated on each call, so later changes to
        // `settings` or `selected` reach jobs made afterwards. The user lambda returns 1, matching
        // the USERCNF rows; the last braces hold three timeouts.
        return channels::ChannelJobFactory(channels::ChannelEnvironment{database(),
                                                                        [this] { return settings; },
                                                                        language,
                                                                        errors,
                                                                        &records,
                                                                        echo,
                                                                        [] { return 1; },
                                                                        [this] { return selected; },
                                                                        {2000ms, 2000ms, 500ms}});
    }
};

} // namespace

TEST_P(JobFactoryTest, UploadRequestReachesEveryScale) {
    // Two PLU records with keys 1 and 2 are scripted, and each scale must receive both under file
    // 0x25.
    records.byKind[scalelink::KindPlu] =
        std::vector<QByteArray>{test::keyedRecord(1, 12), test::keyedRecord(2, 12)};
    auto jobs = factory();
    core::SystemClock clock;
    core::TEngine engine(jobs, sink, engineSettings, {}, clock, {.startTimers = false});
    engine.runRequest(core::EngineRequest::StartUpload);
    EXPECT_EQ(sink.statusesOf(41), (std::vector<int>{14, 0}));
    EXPECT_EQ(sink.statusesOf(42), (std::vector<int>{14, 0}));
    // The engine's own statuses 33 and 11 come first and last, around the per-scale 14 and 0.
    EXPECT_EQ(sink.statusCodes().front(), 33);
    EXPECT_EQ(sink.statusCodes().back(), 11);
    for (const auto& scale : scales)
        EXPECT_EQ(scale->received(0x25).size(), 2u);
}

TEST_P(JobFactoryTest, ClearPluReachesTheSelectedScaleOnly) {
    selected = 42;
    auto jobs = factory();
    core::SystemClock clock;
    core::EngineHooks hooks;
    // Type 0 matches the Type stored for both scales in SETUP.
    hooks.selectedDeviceType = [] { return std::optional<int>(0); };
    core::TEngine engine(jobs, sink, engineSettings, hooks, clock, {.startTimers = false});
    engine.runRequest(core::EngineRequest::ClearPLU);
    // Only scale 42 may be reached. It gets a single 0xF2 request on file 0x25, the file the
    // upload test's PLU records land in.
    EXPECT_EQ(scales[0]->connectionCount(), 0);
    ASSERT_EQ(scales[1]->requests().size(), 1u);
    EXPECT_EQ(scales[1]->requests()[0].command, 0xF2);
    EXPECT_EQ(scales[1]->requests()[0].file, 0x25);
    // Engine statuses carry 0 as the device number, and the clear itself posts 0 for device 42.
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{33, 0}, {0, 42}, {11, 0}}));
}

TEST_P(JobFactoryTest, ChannelsNotBuiltAreSkipped) {
    auto jobs = factory();
    for (auto jobClass :
         {core::JobClass::Uploader, core::JobClass::FtpUploader, core::JobClass::MarkUploader})
        EXPECT_NE(jobs.create({jobClass, 0, false, false}, sink), nullptr);
}

ZENDRA_ON_BOTH_ENGINES(JobFactoryTest);

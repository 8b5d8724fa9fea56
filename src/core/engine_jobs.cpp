// The engine's jobs: the upload with its pass over the object kinds, the report
// and transaction report, clear PLU, passwords and import. Each runs on the
// engine thread (or the caller of runRequest) and frames its job threads with
// the start (33) and end (11) statuses where a job has them.
#include "core/engine.h"

namespace zendra::core {
namespace {

constexpr std::uint16_t kStatusJobStart = 33;
constexpr std::uint16_t kStatusJobEnd = 11;

// Device types (low 7 bits of SETUP.Type) that clear PLU treats specially.
constexpr int kTypeHi700 = 12;
constexpr int kTypeLastKnown = 14;
bool isPackerOrLabeller(int type) {
    return type == 3 || type == 4 || type == 7;
}

} // namespace

void TEngine::uploadJob() {
    postStatus(kStatusJobStart);
    const EngineSettings settings = settings_.current();
    if (settings.FiliaxServer)
        runJob(JobClass::FiliaxUploader, 0);
    else
        uploadPass(settings);
    settings_.recordUpload(clock_.now());
    postStatus(kStatusJobEnd);
}

void TEngine::uploadPass(const EngineSettings& settings) {
    const UploadSwitches& on = settings.UPLDFiles;
    const int delay = settings.DelayBtwFiles;
    auto pausedScaleJob = [&](int jobCode) {
        pause(delay);
        runJob(JobClass::Uploader, jobCode);
    };

    if (settings.ClearScales)
        runJob(JobClass::Uploader, 16);
    if (on.COM) {
        runJob(JobClass::Uploader, 0);
        runJob(JobClass::FtpUploader, 0);
        runJob(JobClass::MarkUploader, 0);
        runJob(JobClass::Hi700, 0);
    }
    if (on.KBRD)
        pausedScaleJob(5);
    if (on.ING) {
        // Scales get ingredient records only when the PLU record refers to them.
        if (settings.ingredientsByReference)
            pausedScaleJob(9);
        runJob(JobClass::FtpUploader, 9);
        runJob(JobClass::MarkUploader, 9);
        runJob(JobClass::Hi700, 9);
    }
    if (on.SHP)
        pausedScaleJob(7);
    if (on.DEP)
        pausedScaleJob(11);
    if (on.MGR)
        pausedScaleJob(10);
    if (on.SMG) {
        pausedScaleJob(12);
        if (settings.LoadSpecMessages)
            runJob(JobClass::FtpUploader, 12);
    }
    if (on.SCROLLMSG)
        pausedScaleJob(2);
    if (on.PRN)
        pausedScaleJob(1);
    if (on.LOG)
        pausedScaleJob(4);
    if (on.OPR)
        pausedScaleJob(18);
    if (on.PICT)
        pausedScaleJob(20);
    if (on.PSCROLL)
        pausedScaleJob(21);
    if (on.SYNC)
        pausedScaleJob(25);
}

void TEngine::reportJob() {
    postStatus(kStatusJobStart);
    runJob(JobClass::Uploader, 8);
    runJob(JobClass::FtpUploader, 8);
    runJob(JobClass::MarkUploader, 8);
    postStatus(kStatusJobEnd);
}

void TEngine::transReportJob() {
    postStatus(kStatusJobStart);
    runJob(JobClass::Uploader, 22);
    runJob(JobClass::Uploader, 23);
    postStatus(kStatusJobEnd);
}

void TEngine::clearPluJob() {
    const std::optional<int> storedType =
        hooks_.selectedDeviceType ? hooks_.selectedDeviceType() : std::nullopt;
    if (!storedType) {
        qWarning("engine: clear PLU asked with no device selected; nothing is done");
        return;
    }
    const int type = *storedType & 0x7F;
    if (type == kTypeHi700) {
        runJob(JobClass::Hi700, 13);
        return;
    }
    if (isPackerOrLabeller(type) || type > kTypeLastKnown)
        return;
    postStatus(kStatusJobStart);
    runJob(JobClass::Uploader, 13);
    postStatus(kStatusJobEnd);
}

void TEngine::passwordJob() {
    postStatus(kStatusJobStart);
    runJob(JobClass::Uploader, 17);
    postStatus(kStatusJobEnd);
}

void TEngine::importJob() {
    if (!hooks_.runImport) {
        qWarning("engine: no import is available in this program");
        return;
    }
    if (!hooks_.runImport(sink_))
        return;
    if (hooks_.rebuildTree)
        hooks_.rebuildTree();
    if (settings_.current().UploadAfterImport)
        uploadJob();
}

} // namespace zendra::core

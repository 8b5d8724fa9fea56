// One run of a scale job on the job thread: the job table (which devices, which
// records, which exchange) over the per-device sequence. Internal to TUploader.
#pragma once

#include "catalogue/operations/busy_flag.h"
#include "scalelink/device_lists.h"
#include "scalelink/link.h"
#include "scalelink/plu_list_digests.h"
#include "scalelink/uploader.h"

#include <functional>
#include <memory>

namespace zendra::scalelink {

class UploadRun {
public:
    UploadRun(const core::JobRequest& request, const UploaderEnvironment& environment,
              const catalogue::Connection& connection, const catalogue::OperationContext& context,
              ScaleLink& link);

    void run();

private:
    enum class Step { Go, SkipDevice, EndJob };
    struct Prepared {
        Step step = Step::Go;
        std::vector<QByteArray> records;
        // PLU lists: what the device acknowledged before; null for other kinds.
        std::shared_ptr<PluListDigests> digests;
    };
    struct Sequence {
        bool busyTest = true;
        bool busyMark = true;
        // Before the busy mark: builds the records, or says to skip or stop.
        std::function<Prepared(ScaleDevice&)> prepare;
        // On the open link: true when the device's exchange succeeded.
        std::function<bool(const ScaleDevice&, Prepared&)> exchange;
        bool completedAfterClose = false;
    };

    // Runs the sequence for every device of the list (nullopt: status 7, job ends).
    void serve(const std::optional<std::vector<ScaleDevice>>& devices, const Sequence& sequence);
    void serveDevice(ScaleDevice device, const Sequence& sequence, bool& endJob);
    // Posts 14 for the kind and builds; nullopt after posting 7.
    std::optional<std::vector<QByteArray>> build(int kind, const ScaleDevice& device);
    // Sends a list of one kind; the job's own kind is restored afterwards.
    // `digests`: record what the device acknowledges of a PLU list.
    bool send(int kind, const std::vector<QByteArray>& records, PluListDigests* digests = nullptr);
    // Builds a PLU list and leaves out what the device holds (changed-only uploads).
    Prepared preparePluList(const ScaleDevice& device);
    // The device's PLU file is about to be cleared: what it acknowledged no longer
    // counts. False after posting 7 (the device is then left alone).
    bool forgetAcknowledgedPlus(const ScaleDevice& device);
    bool buildAndSend(int kind, const ScaleDevice& device);
    RecordSource* source();

    void uploadJob();
    void clearPluJob();
    void clearFilesJob();
    void passwordJob();
    void downloadJob();
    bool readDevice(DownloadSink& sink, const ScaleDevice& device);
    bool readRecords(DownloadSink& sink, const ScaleDevice& device);

    const core::JobRequest& request_;
    const UploaderEnvironment& environment_;
    const catalogue::Connection& connection_;
    DeviceLists lists_;
    catalogue::BusyFlag busy_;
    ScaleLink& link_;
    std::unique_ptr<RecordSource> source_;
    bool sourceOpened_ = false;
};

} // namespace zendra::scalelink

// One run of a scale job on the job thread: the job table (which devices, which
// records, which exchange) over the per-device sequence. With several devices at
// once, each worker thread has a run of its own (its own connection and link) that
// serves the devices it takes from the list. Internal to TUploader.
#pragma once

#include "catalogue/operations/busy_flag.h"
#include "scalelink/device_lists.h"
#include "scalelink/link.h"
#include "scalelink/plu_list_digests.h"
#include "scalelink/uploader.h"

#include <atomic>
#include <functional>
#include <memory>

namespace zendra::scalelink {

// What a worker thread needs to open a link of its own.
struct LinkSetup {
    platform::NotificationSink& sink;
    const std::atomic<bool>* stop = nullptr;
};

class UploadRun {
public:
    UploadRun(const core::JobRequest& request, const UploaderEnvironment& environment,
              const catalogue::Connection& connection, const catalogue::OperationContext& context,
              ScaleLink& link, LinkSetup linkSetup);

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
        // Once the mark is held, before the link opens: what depends on the
        // device's state (no other job can change it now). False skips the
        // device, having posted why.
        std::function<bool(const ScaleDevice&, Prepared&)> marked;
        // On the open link: true when the device's exchange succeeded.
        std::function<bool(const ScaleDevice&, Prepared&)> exchange;
        bool completedAfterClose = false;
    };

    // Builds the sequence of a job for the run whose link and connection it uses.
    using SequenceMaker = std::function<Sequence(UploadRun&)>;
    // Serves one device; false ends the job.
    using DeviceServer = std::function<bool(const ScaleDevice&)>;
    // Makes the device server of one run (an empty one: that worker takes no device).
    using ServerMaker = std::function<DeviceServer(UploadRun&)>;

    // Runs the sequence for every device of the list (nullopt: status 7, job ends).
    void serve(const std::optional<std::vector<ScaleDevice>>& devices,
               const SequenceMaker& makeSequence);
    void serveDevice(ScaleDevice device, const Sequence& sequence, bool& endJob);
    // One device after another on this run, or (ParallelDevices above 1) the list
    // shared by worker runs, each on a thread, connection and link of its own; this
    // run is the first of them.
    void forEachDevice(const std::vector<ScaleDevice>& devices, const ServerMaker& makeServer);
    int workerCount(std::size_t devices) const;
    // The job was told to stop: no further device is begun (a list being sent
    // stops at its next record).
    bool stopRequested() const { return linkSetup_.stop && linkSetup_.stop->load(); }

    Sequence uploadSequence(int code);
    // Posts 14 for the kind and builds; nullopt after posting 7.
    std::optional<std::vector<QByteArray>> build(int kind, const ScaleDevice& device);
    // Sends a list of one kind; the job's own kind is restored afterwards.
    // `digests`: record what the device acknowledges of a PLU list.
    bool send(int kind, const std::vector<QByteArray>& records, PluListDigests* digests = nullptr);
    // Leaves out of a built PLU list what the device holds (changed-only uploads).
    bool choosePluRecords(const ScaleDevice& device, Prepared& prepared);
    // Opens the link; a device that cannot be reached may have been replaced or
    // have lost its memory, so what it acknowledged no longer counts.
    bool openLink(const ScaleDevice& device);
    // The device's PLU file is about to be cleared: what it acknowledged no longer
    // counts. False after posting 7 (the device is then left alone).
    bool forgetAcknowledgedPlus(const ScaleDevice& device);
    // Drops what the device acknowledged; false (and a warning) on a database error.
    bool dropAcknowledged(const ScaleDevice& device);
    bool buildAndSend(int kind, const ScaleDevice& device);
    RecordSource* source();

    void uploadJob();
    void clearPluJob();
    void clearFilesJob();
    void passwordJob();
    void downloadJob();
    void downloadDevice(DownloadSink& sink, const ScaleDevice& device);
    // Takes `before` (operator-log records read earlier) and the device's file
    // into the sink and stores them as one piece; with `keep` the records read
    // are kept there instead of stored. False after posting the failure.
    bool readDevice(DownloadSink& sink, const ScaleDevice& device,
                    const std::vector<QByteArray>& before, std::vector<QByteArray>* keep);
    bool readRecords(DownloadSink& sink, const ScaleDevice& device, std::vector<QByteArray>* keep);

    const core::JobRequest& request_;
    const UploaderEnvironment& environment_;
    const catalogue::Connection& connection_;
    DeviceLists lists_;
    catalogue::BusyFlag busy_;
    ScaleLink& link_;
    LinkSetup linkSetup_;
    std::unique_ptr<RecordSource> source_;
    bool sourceOpened_ = false;
    std::unique_ptr<DownloadSink> sink_; // a worker run's own download sink
};

} // namespace zendra::scalelink

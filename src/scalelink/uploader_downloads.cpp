// Downloads of the scale job: sales report, operator log and transactions, read
// record by record into the sales store, with the automatic clears (see uploader_run.h).
#include "scalelink/link_files.h"
#include "scalelink/uploader_run.h"

namespace zendra::scalelink {

bool UploadRun::readDevice(DownloadSink& sink, const ScaleDevice& device,
                           const std::vector<QByteArray>& before, std::vector<QByteArray>* keep) {
    sink.beginDevice();
    bool complete = true;
    for (const QByteArray& record : before)
        if (sink.take(KindOperatorLog, device.number, record) != DownloadSink::Result::Stored)
            complete = false;
    if (!complete)
        link_.PostStatus(status::InternalError);
    complete = complete && readRecords(sink, device, keep);
    // A read is stored whole or not at all: a failed one leaves nothing behind
    // that the next read would store again.
    if (!complete || keep) {
        sink.dropDevice();
        return complete;
    }
    const bool stored = sink.finishDevice();
    if (!stored)
        link_.PostStatus(status::InternalError);
    return stored;
}

bool UploadRun::readRecords(DownloadSink& sink, const ScaleDevice& device,
                            std::vector<QByteArray>* keep) {
    const int kind = request_.jobCode;
    link_.resetReadKey();
    for (;;) {
        switch (link_.ReadNextRecord(kind)) {
        case ScaleLink::ReadResult::EndOfFile:
            return true;
        case ScaleLink::ReadResult::Failed:
            return false;
        case ScaleLink::ReadResult::Record:
            break;
        }
        switch (sink.take(kind, device.number, link_.currentRecord())) {
        case DownloadSink::Result::Stored:
            if (keep)
                keep->push_back(link_.currentRecord().toByteArray());
            break;
        case DownloadSink::Result::Unreadable:
        case DownloadSink::Result::StoreFailed:
            link_.PostStatus(status::InternalError);
            return false;
        }
    }
}

void UploadRun::downloadJob() {
    const int kind = request_.jobCode;
    const auto devices = lists_.active();
    link_.setDevice({});
    if (!devices) {
        link_.PostStatus(status::InternalError);
        return;
    }
    link_.PostStatus(status::Loading);
    std::unique_ptr<DownloadSink> sink;
    if (environment_.records)
        sink = environment_.records->openDownloadSink(connection_, request_.autoReport);
    if (!sink) {
        link_.PostStatus(status::InternalError);
        return;
    }
    DownloadMemory* memory = environment_.downloads;
    if (kind == KindOperatorLog && memory)
        memory->beginOperatorLogs();

    // Each worker run stores through a sink on its own connection.
    forEachDevice(*devices, [this, &sink](UploadRun& run) -> DeviceServer {
        DownloadSink* store = sink.get();
        if (&run != this) {
            run.sink_ =
                environment_.records->openDownloadSink(run.connection_, request_.autoReport);
            if (!run.sink_) {
                run.link_.setDevice({});
                run.link_.PostStatus(status::InternalError);
                return {};
            }
            store = run.sink_.get();
        }
        return [&run, store](const ScaleDevice& device) {
            run.downloadDevice(*store, device);
            return true;
        };
    });
}

void UploadRun::downloadDevice(DownloadSink& sink, const ScaleDevice& device) {
    const int kind = request_.jobCode;
    DownloadMemory* memory = environment_.downloads;
    link_.setDevice(device);
    if (busy_.IsBusy(device.number)) {
        link_.PostStatus(status::Busy);
        return;
    }
    // Marked for the read like an upload: two workstations reading one
    // scale at once would both store its totals.
    catalogue::BusyMarkGuard mark(busy_, device.number);
    if (!mark.acquire()) {
        link_.PostStatus(mark.heldElsewhere() ? status::Busy : status::InternalError);
        return;
    }
    if (!openLink(device))
        return;
    // An automatic transaction report stores a device's operator log together
    // with its sales: the log is read first and kept, and the transaction job
    // stores both in one piece and then clears both files. So neither is stored
    // twice when one of the two reads fails.
    const bool pairedLog = request_.autoTransReport && memory;
    std::vector<QByteArray> log;
    std::optional<std::vector<QByteArray>> earlierLog;
    if (kind == KindTransactions && pairedLog)
        earlierLog = memory->takeOperatorLog(device.number);
    const bool keepLog = kind == KindOperatorLog && pairedLog;
    // Only a file read to its end and stored is cleared: nothing unread is ever
    // lost, nothing stored is read again.
    if (readDevice(sink, device, earlierLog ? *earlierLog : std::vector<QByteArray>{},
                   keepLog ? &log : nullptr)) {
        if (kind == KindSalesReport && request_.autoReport)
            link_.ClearScaleFile(KindSalesReport);
        if (keepLog)
            memory->operatorLogComplete(device.number, std::move(log));
        if (kind == KindTransactions && request_.autoTransReport) {
            // A log not read to its end was not stored: it stays on the scale.
            if (earlierLog)
                link_.ClearScaleFile(KindOperatorLog);
            link_.ClearScaleFile(KindTransactions);
        }
        link_.PostStatus(status::Completed);
    }
    link_.CloseLink();
}

} // namespace zendra::scalelink

// The packer job (see ftp_uploader.h).
#include "channels/packer/ftp_uploader.h"

#include "catalogue/operations/busy_flag.h"
#include "catalogue/sales/sales_store.h"
#include "channels/packer/packer_catalogue.h"
#include "channels/packer/packer_files.h"
#include "localisation/language_convertor.h"
#include "platform/ftp_transport.h"
#include "platform/progress_throttle.h"
#include "platform/worker_pool.h"
#include "supervision/ping_process.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace zendra::channels {
namespace {

namespace status {
// Codes posted with the job code and the current device number; 0 ends a packer that was served
// fully.
constexpr std::uint16_t Completed = 0;
constexpr std::uint16_t InternalError = 7;
constexpr std::uint16_t NoConnection = 9;
constexpr std::uint16_t Loading = 14;
constexpr std::uint16_t WriteFailed = 15;
constexpr std::uint16_t OpenFailed = 16;
constexpr std::uint16_t ConnectFailed = 18;
constexpr std::uint16_t NoSession = 20;
constexpr std::uint16_t Interrupted = 22;
constexpr std::uint16_t Busy = 24;
constexpr std::uint16_t ReadFailed = 25;
} // namespace status

constexpr int kPluJob = 0;
constexpr int kReportJob = 8;
constexpr int kIngredientJob = 9;
constexpr int kMessageJob = 12;

using platform::FtpResult;
using Clock = std::chrono::steady_clock;

// Serves one packer job on one database connection; device_ holds the packer in hand so that every
// status names it, which is why each worker thread gets a PackerRun of its own.
class PackerRun {
public:
    PackerRun(const core::JobRequest& request, const FtpUploaderEnvironment& environment,
              const catalogue::OperationContext& context, platform::NotificationSink& sink,
              const std::atomic<bool>& stop)
        : request_(request), environment_(environment), context_(context), sink_(sink), stop_(stop),
          catalogue_(context, environment.userId), busy_(context) {}

    void run() {
        switch (request_.jobCode) {
        case kPluJob:
        case kIngredientJob:
        case kMessageJob:
            return uploadJob();
        case kReportJob:
            return reportJob();
        // Any other job code ends the run without a status.
        default:
            return;
        }
    }

private:
    void post(std::uint16_t code) {
        sink_.post(platform::statusNotification(code, std::uint16_t(request_.jobCode),
                                                std::uint32_t(device_)));
    }

    void uploadJob() {
        const auto devices = core::onlyChosen(catalogue_.uploadDevices(), request_.devices);
        // When onlyChosen gives no list, 7 is posted for device 0 and no packer is served.
        if (!devices) {
            device_ = 0;
            return post(status::InternalError);
        }
        forEachDevice(*devices,
                      [](PackerRun& run, const PackerDevice& device) { run.uploadDevice(device); });
    }

    void reportJob() {
        device_ = 0;
        const auto devices = core::onlyChosen(catalogue_.reportDevices(), request_.devices);
        if (!devices)
            return post(status::InternalError);
        // The report job posts 14 once, for device 0, before any packer; the upload job posts it
        // per packer.
        post(status::Loading);
        forEachDevice(*devices,
                      [](PackerRun& run, const PackerDevice& device) { run.reportDevice(device); });
    }

    // One packer after another, or (ParallelDevices above 1) the list shared by
    // worker threads, each with a database connection and run of its own; this
    // run is the first of them.
    template <typename Serve>
    void forEachDevice(const std::vector<PackerDevice>& devices, const Serve& serve) {
        // ParallelDevices is held between 1 and the catalogue's maximum before it is compared.
        const int wanted = std::clamp(environment_.settings.Communication.ParallelDevices, 1,
                                      catalogue::kMaxParallelDevices);
        // One worker, or a list of at most one packer, is served in order on this thread and its
        // connection.
        if (wanted <= 1 || devices.size() <= 1) {
            for (const PackerDevice& device : devices)
                serve(*this, device);
            return;
        }
        struct Worker {
            std::unique_ptr<catalogue::Connection> connection;
            std::unique_ptr<catalogue::OperationContext> context;
            std::unique_ptr<PackerRun> run;
        };
        // The factory is called per worker index; index 0 uses this run and its connection, the
        // others build their own.
        platform::serveItems(devices.size(), wanted, [&](int index) -> platform::ItemWorker {
            PackerRun* run = this;
            // The shared worker is captured by the item function, which keeps its connection,
            // context and run alive for as long as that function exists.
            std::shared_ptr<Worker> worker;
            if (index > 0) {
                worker = std::make_shared<Worker>();
                QString error;
                worker->connection = environment_.database.connect(&error);
                // A worker that cannot connect posts 7 for device 0 and returns an empty worker.
                if (!worker->connection) {
                    sink_.post(platform::statusNotification(status::InternalError,
                                                            std::uint16_t(request_.jobCode), 0));
                    return {};
                }
                worker->context = std::make_unique<catalogue::OperationContext>(
                    catalogue::OperationContext{*worker->connection, environment_.settings,
                                                environment_.errors, environment_.language});
                worker->run = std::make_unique<PackerRun>(request_, environment_, *worker->context,
                                                          sink_, stop_);
                run = worker->run.get();
            }
            // devices and serve are held by reference, so both must last as long as the item
            // functions are used.
            return [run, worker, &devices, &serve](std::size_t item) {
                try {
                    serve(*run, devices[item]);
                } catch (...) {
                    // The busy guard has cleared the mark; the other packers go on.
                    run->post(status::InternalError);
                }
                return true;
            };
        });
    }

    PackerRecordSettings recordSettings(const PackerDevice& device) const {
        return PackerRecordSettings::from(environment_.settings, device.type, device.headWidth,
                                          environment_.language.mode());
    }

    // The job's file for the device; nullopt when the catalogue cannot be read.
    std::optional<std::vector<QByteArray>> buildRecords(const PackerDevice& device) {
        // Record settings depend on the packer's type and head width, so they are worked out per
        // packer.
        const PackerRecordSettings s = recordSettings(device);
        std::vector<QByteArray> records;
        if (request_.jobCode == kIngredientJob) {
            const IngredientSource source = ingredientSource(s);
            // With the ingredient table as source the file holds the texts this packer's PLUs
            // refer to; with no source the file is empty and still uploaded.
            if (source == IngredientSource::IngredientTable) {
                const auto texts = catalogue_.referredIngredients(device.number);
                if (!texts)
                    return std::nullopt;
                records.reserve(texts->size());
                for (const IngredientText& text : *texts)
                    records.push_back(packerIngredientRecord(text.number, text.lines, s));
                return records;
            }
            if (source == IngredientSource::None)
                return records;
        }
        const auto plus = catalogue_.plus(device.number);
        // A failed catalogue read gives nullopt, which the caller posts as 7; an empty PLU list
        // gives an empty file.
        if (!plus)
            return std::nullopt;
        records.reserve(plus->size());
        for (const PackerPlu& plu : *plus) {
            if (request_.jobCode == kPluJob) {
                // The PLU job leaves out the PLUs packerTakesPlu refuses; the other two jobs write
                // one record for each PLU.
                if (packerTakesPlu(plu, s))
                    records.push_back(packerPluRecord(plu, s));
            } else if (request_.jobCode == kIngredientJob) {
                std::array<QString, 15> lines = plu.ingredientLines;
                // An empty first ingredient line becomes one space, so the record's first line is
                // never empty.
                if (lines[0].isEmpty())
                    lines[0] = QStringLiteral(" ");
                records.push_back(
                    packerIngredientRecord(packerPluNumber(plu.number, s.groupToDvc), lines, s));
            } else {
                // Only job 12 reaches this branch, as run() sends no other code to uploadJob.
                records.push_back(packerMessageRecord(plu.number, plu.messageLines, s));
            }
        }
        return records;
    }

    QString jobFileName(const PackerFileNames& names) const {
        switch (request_.jobCode) {
        case kIngredientJob:
            return names.ingredients;
        case kMessageJob:
            return names.messages;
        // Job 0, and any other code, uses the PLU file name.
        default:
            return names.plu;
        }
    }

    platform::FtpEndpoint endpoint(const PackerDevice& device) const {
        const catalogue::PackerSettings& packer = environment_.settings.Packer;
        // The address comes from the packer; port, login and password from the Packer settings;
        // the time-out from the job's environment.
        return {device.ip, packer.FTPPort, packer.UserName, packer.Password,
                environment_.ftpTimeout};
    }

    // Waits one retry interval; false when the time for retries is over or the
    // job is told to stop.
    bool waitToRetry(Clock::time_point firstAttempt) {
        // The limit counts from the first attempt and is checked only before a wait, so a check
        // just under the limit still allows one more interval and attempt.
        if (Clock::now() - firstAttempt >= environment_.retry.limit)
            return false;
        const Clock::time_point until = Clock::now() + environment_.retry.interval;
        // Sleeps in steps of at most 100 ms, so a stop is seen within about that time.
        while (Clock::now() < until) {
            if (stop_)
                return false;
            std::this_thread::sleep_for(
                std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(100)));
        }
        return true;
    }

    // Repeats `attempt` while it fails in a way worth trying again.
    template <typename Attempt> FtpResult withRetries(FtpResult retryOn, Attempt attempt) {
        const Clock::time_point first = Clock::now();
        for (;;) {
            FtpResult result = attempt();
            // A connection lost between files is made again by the next attempt.
            if (retryOn == FtpResult::OpenFailed && result == FtpResult::ConnectFailed)
                result = FtpResult::OpenFailed;
            // Any other result, success included, ends the loop at once.
            if (result != retryOn || !waitToRetry(first))
                return result;
        }
    }

    // Status 9 or 20 posted when the packer cannot be reached at all.
    bool reachable(const PackerDevice& device) {
        // The echo test comes first; the FTP check is made only for a packer that answers.
        if (!supervision::deviceAnswers(environment_.echo, device.ip, sink_)) {
            post(status::NoConnection);
            return false;
        }
        if (!platform::FtpSession::available()) {
            post(status::NoSession);
            return false;
        }
        return true;
    }

    // One file's transfer, logging in first: tried again while the login fails,
    // then, once logged in, while the file cannot be opened.
    template <typename Attempt> FtpResult transfer(Attempt attempt) {
        // Each phase has a retry time of its own, since withRetries starts its clock afresh: a
        // login that succeeds late still gets the full limit for opening the file.
        const FtpResult result = withRetries(FtpResult::ConnectFailed, attempt);
        return result == FtpResult::OpenFailed ? withRetries(FtpResult::OpenFailed, attempt)
                                               : result;
    }

    // Posts the status of a failed transfer: 18, 16, or `broken` (a stop: none).
    void postFailure(FtpResult result, std::uint16_t broken) {
        switch (result) {
        // A stop posts nothing here; callers that want 22 post it themselves.
        case FtpResult::Ok:
        case FtpResult::Stopped:
            return;
        case FtpResult::ConnectFailed:
            return post(status::ConnectFailed);
        case FtpResult::OpenFailed:
            return post(status::OpenFailed);
        case FtpResult::TransferFailed:
            // A failure during the transfer gets the caller's code: 15 for an upload, 25 for a
            // report read.
            return post(broken);
        case FtpResult::TooLarge:
            // A report over the limit posts 25 plus a text that names the packer and the limit in
            // MB.
            post(status::ReadFailed);
            sink_.post(platform::textNotification(
                std::uint16_t(request_.jobCode),
                QStringLiteral("Packer %1: the report file is larger than %2 MB and is not read")
                    .arg(device_)
                    .arg(kPackerReportLimit / (1024 * 1024))));
            return;
        }
    }

    void uploadDevice(const PackerDevice& device) {
        device_ = device.number;
        // A packer already marked busy gets 24 before any record is built.
        if (busy_.IsBusy(device.number))
            return post(status::Busy);
        post(status::Loading);
        // Records are built before the mark is taken, so the mark is held only around the
        // connection and the transfer.
        const auto records = buildRecords(device);
        if (!records)
            return post(status::InternalError);
        const QString fileName = jobFileName(packerFileNames(device.ip));
        catalogue::BusyMarkGuard mark(busy_, device.number);
        if (!mark.acquire())
            return post(mark.heldElsewhere() ? status::Busy : status::InternalError);
        // reachable has already posted its own status.
        if (!reachable(device))
            return;
        platform::FtpSession session(endpoint(device));
        platform::ProgressThrottle progress(sink_, std::uint16_t(request_.jobCode));
        progress.setDevice(std::uint32_t(device.number));
        progress.setMaximum(std::uint32_t(records->size()));
        const FtpResult result = transfer([&] {
            // Progress is the count of records written; the callback returns false once a stop is
            // requested.
            return session.upload(fileName, *records, [&](std::size_t written) {
                progress.position(std::uint32_t(written));
                return !stop_;
            });
        });
        // Flushed before the final status, so the last position is posted first.
        progress.flush();
        if (result == FtpResult::Ok)
            return post(status::Completed);
        if (result == FtpResult::Stopped)
            return post(status::Interrupted);
        postFailure(result, status::WriteFailed);
    }

    void reportDevice(const PackerDevice& device) {
        device_ = device.number;
        if (busy_.IsBusy(device.number))
            return post(status::Busy);
        // No 14 here: the report job posted it once for all packers.
        const PackerFileNames names = packerFileNames(device.ip);
        catalogue::BusyMarkGuard mark(busy_, device.number);
        if (!mark.acquire())
            return post(mark.heldElsewhere() ? status::Busy : status::InternalError);
        if (!reachable(device))
            return;

        QByteArray contents;
        {
            // The session lives only for the download, so its connection ends before the report is
            // stored.
            platform::FtpSession session(endpoint(device));
            const FtpResult read = transfer([&] {
                // The download is held to kPackerReportLimit bytes; a larger file gives TooLarge.
                return session.download(names.report, contents, kPackerReportLimit,
                                        [this] { return !stop_; });
            });
            if (read != FtpResult::Ok)
                return postFailure(read, status::ReadFailed); // stopped: silently
        }
        // A failed store posts 7 and sends no reset.
        if (!storeReport(device, contents))
            return post(status::InternalError);

        // The empty reset file is sent only after the report was stored.
        if (environment_.settings.Packer.RezeroPackReport) {
            platform::FtpSession session(endpoint(device)); // a connection of its own
            const FtpResult reset = transfer([&] { return session.upload(names.reset, {}); });
            // A stopped reset posts nothing, not even 0.
            if (reset != FtpResult::Ok)
                return postFailure(reset, status::WriteFailed);
        }
        post(status::Completed);
    }

    // Stores the report's lines in order; rows stored before a bad line stay.
    bool storeReport(const PackerDevice& device, const QByteArray& contents) {
        catalogue::SalesStore store(context_);
        catalogue::SalesBatch batch(store);
        bool ok = batch.isOpen();
        // Lines end at LF with an optional CR before it; blank lines are skipped, and the first
        // line that cannot be parsed or stored ends the loop.
        for (qsizetype start = 0; ok && start < contents.size();) {
            qsizetype end = contents.indexOf('\n', start);
            if (end < 0)
                end = contents.size();
            QByteArrayView line(contents.constData() + start, end - start);
            start = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            const auto record = parsePackerReportLine(line);
            ok = record &&
                 store.StoreSalesReportDifference(device.number, *record, request_.autoReport);
        }
        // The batch is committed even after a failure, which keeps the rows stored before it;
        // empty contents store nothing and succeed when the batch opened and commits.
        const bool committed = batch.commit();
        return ok && committed;
    }

    // The request, environment and stop flag belong to the TFTPUploader and must outlive the run.
    const core::JobRequest& request_;
    const FtpUploaderEnvironment& environment_;
    const catalogue::OperationContext& context_;
    platform::NotificationSink& sink_;
    // The stop flag is the TFTPUploader's own, read by every run of the job, workers included.
    const std::atomic<bool>& stop_;
    PackerCatalogue catalogue_;
    catalogue::BusyFlag busy_;
    // The packer in hand, 0 before the first; every post names it.
    int device_ = 0;
};

} // namespace

TFTPUploader::TFTPUploader(const core::JobRequest& request, FtpUploaderEnvironment environment,
                           platform::NotificationSink& sink)
    : request_(request), environment_(std::move(environment)), sink_(sink) {}

// Opens the job's own database connection; a failure there, or any exception escaping the run,
// posts 7 for device 0.
void TFTPUploader::run() {
    auto internalError = [this] {
        sink_.post(platform::statusNotification(7, std::uint16_t(request_.jobCode), 0));
    };
    try {
        QString error;
        const auto connection = environment_.database.connect(&error);
        if (!connection)
            return internalError();
        const catalogue::OperationContext context{*connection, environment_.settings,
                                                  environment_.errors, environment_.language};
        // The first run is built and used on this thread; extra workers open their own connections
        // in forEachDevice.
        PackerRun(request_, environment_, context, sink_, stop_).run();
    } catch (...) {
        // The busy guards have cleared their marks while unwinding.
        internalError();
    }
}

} // namespace zendra::channels

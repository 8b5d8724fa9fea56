// TMarkUploader (see mark_uploader.h).
#include "channels/labeller/mark_uploader.h"

#include "catalogue/operations/busy_flag.h"
#include "catalogue/operations/labeller_marks.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/sales/sales_store.h"
#include "channels/labeller/labeller_catalogue.h"
#include "channels/labeller/labeller_totals_file.h"
#include "channels/labeller/protocol_thread.h"
#include "scalelink/link.h"
#include "supervision/ping_process.h"

#include <QDir>
#include <QFile>

namespace zendra::channels {
namespace {

namespace status = scalelink::status;

// The values of request_.jobCode this job serves; pass() does nothing for any other code.
constexpr int kJobPlu = 0;
constexpr int kJobReport = 8;
constexpr int kJobIngredients = 9;
constexpr int kJobClear = 13;

// The codes that post() may turn into a suspension and a restart instead of showing them.
bool suspends(std::uint16_t code) {
    return (code >= 1 && code <= 5) || code == 7;
}

} // namespace

// One run of the job on the job thread's connection, restarts included.
class TMarkUploader::Run {
public:
    // context_ reads env_ in its initializer, so env_ must stay declared before it. busy_, marks_
    // and lists_ all work through the same connection.
    Run(TMarkUploader& job, const catalogue::Connection& connection)
        : job_(job),
          env_(job.environment_), context_{connection, env_.settings, env_.errors, env_.language},
          busy_(context_), marks_(context_), lists_(connection, env_.userId) {}

    void run() {
        // With errors_ starting above the limit, ++errors_ < errorLimit is never true, so every
        // report error is shown at once.
        if (job_.request_.jobCode == kJobReport)
            errors_ = env_.timings.errorLimit + 1; // totals are never held back
        // A suspension sets restart_. The current pass still runs over its remaining devices, then
        // a fresh pass starts over all of them unless a stop was requested. errors_ is not reset
        // between passes.
        do {
            restart_ = false;
            pass();
        } while (restart_ && !job_.stop_);
    }

private:
    using Devices = std::optional<std::vector<scalelink::ScaleDevice>>;
    using Builder = std::function<LabellerRecordList(const scalelink::ScaleDevice&)>;

    int jobCode() const { return job_.request_.jobCode; }

    void pass() {
        switch (jobCode()) {
        case kJobPlu:
            // Only devices that are both bound and chosen in the request. When no list can be had,
            // an InternalError is posted for device 0 and the pass ends.
            return serveUploads(core::onlyChosen(lists_.bound(), job_.request_.devices),
                                [this](const scalelink::ScaleDevice& device) {
                                    return loadLabellerPluRecords(context_.connection, device,
                                                                  env_.settings);
                                });
        case kJobIngredients:
            return serveUploads(core::onlyChosen(lists_.bound(), job_.request_.devices),
                                [this](const scalelink::ScaleDevice& device) {
                                    return loadLabellerIngredientRecords(context_.connection,
                                                                         device, env_.settings);
                                });
        case kJobClear:
            return clearJob();
        case kJobReport:
            return reportJob();
        default:
            return;
        }
    }

    // For each device the steps run in order: stop check, busy test, record build, result checks,
    // busy mark, delivery. The early busy test saves building records for a device already in use.
    // acquire() catches a mark set by someone else after that test.
    void serveUploads(const Devices& devices, const Builder& build) {
        if (!devices) {
            device_ = 0;
            post(status::InternalError);
            return;
        }
        for (const scalelink::ScaleDevice& device : *devices) {
            device_ = device.number;
            // Continuing rather than breaking lets every remaining device get its own Interrupted
            // status.
            if (interrupted())
                continue;
            if (busy_.IsBusy(device.number)) {
                show(status::Busy);
                continue;
            }
            show(status::Loading);
            const LabellerRecordList list = build(device);
            if (!list.ok()) {
                qWarning("labeller %d: records cannot be built: %s", device.number,
                         qPrintable(list.error));
                post(status::InternalError);
                continue;
            }
            // No source rows gives NothingToLoad. Rows that produce no records count as Completed
            // without any connection.
            if (list.noSourceRows) {
                show(status::NothingToLoad);
                continue;
            }
            if (list.records.empty()) {
                show(status::Completed);
                continue;
            }
            // The mark is held for the rest of this iteration, through the delivery.
            catalogue::BusyMarkGuard mark(busy_, device.number);
            if (!acquire(mark))
                continue;
            deliver(device, list.records);
        }
    }

    void clearJob() {
        // The clear job needs env_.selectedDevice. Without it, devices is nullopt and an
        // InternalError is posted.
        const Devices devices =
            env_.selectedDevice
                ? core::onlyChosen(lists_.selected(*env_.selectedDevice), job_.request_.devices)
                : std::nullopt;
        if (!devices) {
            device_ = 0;
            post(status::InternalError);
            return;
        }
        // Built once and sent unchanged to every device.
        const std::vector<LabellerRecord> records = labellerClearRecords();
        for (const scalelink::ScaleDevice& device : *devices) {
            device_ = device.number;
            if (interrupted())
                continue;
            if (busy_.IsBusy(device.number)) {
                show(status::Busy);
                continue;
            }
            catalogue::BusyMarkGuard mark(busy_, device.number);
            if (acquire(mark))
                deliver(device, records);
        }
    }

    void reportJob() {
        const Devices devices = core::onlyChosen(lists_.active(), job_.request_.devices);
        if (!devices) {
            device_ = 0;
            post(status::InternalError);
            return;
        }
        for (const scalelink::ScaleDevice& device : *devices) {
            device_ = device.number;
            if (interrupted())
                continue;
            if (busy_.IsBusy(device.number)) {
                show(status::Busy);
                continue;
            }
            catalogue::BusyMarkGuard mark(busy_, device.number);
            if (!acquire(mark))
                continue;
            // readTotals and storeTotals post their own status on failure, so the device is simply
            // passed over, and then no reset is sent.
            const std::optional<QByteArray> file = readTotals(device);
            if (!file)
                continue;
            if (!storeTotals(device, *file))
                continue;
            show(status::Completed);
            // Reset only what is safely stored: every totals line of the file.
            deliver(device, {labellerTotalsResetRecord()});
        }
    }

    // The labeller's totals file, or nullopt after posting 4 with the reason.
    std::optional<QByteArray> readTotals(const scalelink::ScaleDevice& device) {
        // Shows Interrupted when the failure came during a stop, ReadError otherwise. A text note
        // gives the reason. The lambda returns nullopt for the caller to return.
        auto failed = [this](const QString& reason) {
            post(job_.stop_ ? status::Interrupted : status::ReadError);
            note(QStringLiteral("Labeller %1: totals not read: %2").arg(device_).arg(reason));
            return std::nullopt;
        };
        std::unique_ptr<LabellerTotalsLibrary> library;
        // A totals library from the environment takes precedence. Otherwise a ProgramTotalsLibrary
        // is built from the configured program and a work directory, with a callback that reads
        // the stop flag.
        if (env_.totalsLibrary) {
            library = env_.totalsLibrary();
        } else {
            const QString program = env_.settings.Markirator.TotalsProgram.trimmed();
            if (program.isEmpty())
                return failed(
                    QStringLiteral("no totals program is set (Markirator/TotalsProgram)"));
            QString error;
            const QString directory = labellerTotalsWorkDirectory(&error);
            if (directory.isEmpty())
                return failed(error);
            library = std::make_unique<ProgramTotalsLibrary>(program, directory,
                                                             env_.timings.totalsProgram,
                                                             [this] { return job_.stop_.load(); });
        }
        if (!library)
            return failed(QStringLiteral("no totals library"));
        QString error;
        // The work directory is prepared for this device's address before the call. The totals
        // file is then read from that same directory.
        if (!prepareLabellerTotalsDirectory(library->workDirectory(), device.ip, &error))
            return failed(error);
        // Any nonzero result is a failure. The library's own error text is used when it has one.
        if (library->TCPIP_FIS(labellerTotalsCommand(device.number)) != 0)
            return failed(library->lastError().isEmpty() ? QStringLiteral("the totals call failed")
                                                         : library->lastError());
        QFile file(QDir(library->workDirectory()).filePath(QLatin1String(kLabellerTotalsFile)));
        if (!file.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("%1 cannot be read").arg(file.fileName()));
        return file.readAll();
    }

    // Stores every totals line under the labeller's network number, in one
    // transaction; false after posting 7. A file with a line that cannot be read
    // is not stored at all: the labeller keeps its totals (no reset) until they
    // can be read whole.
    bool storeTotals(const scalelink::ScaleDevice& device, const QByteArray& file) {
        bool numberOk = false;
        // The station is the fourth dot-separated part of the device address, for example 23 for
        // an address ending in ".23". When that part is not a number, nothing is stored.
        const int station = device.ip.section(QLatin1Char('.'), 3, 3).toInt(&numberOk);
        int unreadable = 0;
        // Parsing the whole file before BeginBatch means a single unreadable line keeps every line
        // out of the store.
        const auto lines = parseLabellerTotalsFile(file, &unreadable);
        if (unreadable > 0) {
            post(status::InternalError);
            note(QStringLiteral("Labeller %1: %2 totals lines cannot be read; nothing is stored "
                                "and the labeller keeps its totals")
                     .arg(device_)
                     .arg(unreadable));
            return false;
        }
        catalogue::SalesStore store(context_);
        if (!numberOk || !store.BeginBatch()) {
            post(status::InternalError);
            return false;
        }
        // One failing line rolls back the whole batch. storeTotals then returns false, so no reset
        // follows.
        for (const LabellerTotalsLine& line : lines) {
            if (!store.StoreSalesReport(station, labellerSalesRecord(line),
                                        job_.request_.autoReport)) {
                store.RollbackBatch();
                post(status::InternalError);
                return false;
            }
        }
        if (!store.CommitBatch()) {
            post(status::InternalError);
            return false;
        }
        return true;
    }

    bool acquire(catalogue::BusyMarkGuard& mark) {
        if (mark.acquire())
            return true;
        // Marked by another workstation since the test, or the mark could not be written.
        if (busy_.IsBusy(device_))
            show(status::Busy);
        else
            post(status::InternalError);
        return false;
    }

    // Echo test, connection, one session, close; posts 0 when delivered.
    void deliver(const scalelink::ScaleDevice& device, const std::vector<LabellerRecord>& records) {
        // An echo test comes before the TCP connection, so a device that does not answer gets
        // NoConnection without any connect attempt.
        if (!supervision::deviceAnswers(env_.echo, device.ip, job_.sink_)) {
            post(status::NoConnection);
            return;
        }
        platform::TcpClient client;
        using Result = platform::TcpClient::ConnectResult;
        switch (client.connect(device.ip, labeller::kPort, env_.timings.socket)) {
        case Result::Connected:
            break;
        case Result::SocketError:
            post(status::SocketError);
            return;
        case Result::ConnectError:
            post(status::ConnectionError);
            return;
        }
        TProtocolThread::Hooks hooks;
        // Accepted PLUs are collected here. They are written to marks_ before every status the
        // protocol posts and once more after the run, so the marks are stored before a suspension
        // or a failure is shown.
        hooks.pluDelivered = [this](std::uint32_t plu) { pendingMarks_.push_back(plu); };
        // The totals reset follows totals already stored: stopping it would have
        // them stored again by the next read.
        if (jobCode() != kJobReport)
            hooks.stopRequested = [this] { return job_.stop_.load(); };
        hooks.postStatus = [this](std::uint16_t code) {
            flushMarks();
            post(code);
        };
        TProtocolThread protocol(client, job_.sink_, std::uint16_t(jobCode()), env_.timings.link,
                                 std::move(hooks));
        protocol.setDevice(std::uint32_t(device.number));
        // A run result of 0 means delivered, and only then is Completed shown. A failing close
        // still posts SocketError afterwards.
        const bool delivered = protocol.run(records) == 0;
        flushMarks();
        if (delivered)
            show(status::Completed);
        if (!client.close())
            post(status::SocketError);
    }

    void flushMarks() {
        if (pendingMarks_.empty())
            return;
        // device_ is the device of the current loop iteration, the one the PLUs were delivered to.
        marks_.MarkSent(device_, pendingMarks_);
        pendingMarks_.clear();
    }

    // Ends the pass once the job is told to stop: the devices left get 22.
    bool interrupted() {
        if (!job_.stop_)
            return false;
        show(status::Interrupted);
        return true;
    }

    void note(const QString& text) {
        job_.sink_.post(platform::textNotification(std::uint16_t(jobCode()), text));
    }

    // Posts a status that is never held back.
    void show(std::uint16_t code) {
        // device_ goes out as the device number, or 0 when no device list could be had.
        job_.sink_.post(
            platform::statusNotification(code, std::uint16_t(jobCode()), std::uint32_t(device_)));
    }

    // Errors below the limit suspend the job instead of being shown.
    void post(std::uint16_t code) {
        // The && chain counts only suspending codes, and a stop shows the error instead of
        // suspending. For example, with a limit of 3 the first two such errors suspend and the
        // third is shown.
        if (suspends(code) && ++errors_ < env_.timings.errorLimit && !job_.stop_) {
            suspend();
            return;
        }
        show(code);
    }

    void suspend() {
        // Nothing to undo: only PLUs the labeller accepted whole are marked.
        show(kStatusSuspended);
        std::unique_lock lock(job_.stopMutex_);
        // Waits up to the suspension time, but wakes early once requestStop sets stop_. restart_
        // is set either way, and run() checks stop_ before restarting.
        job_.stopChanged_.wait_for(lock, env_.timings.suspension,
                                   [this] { return job_.stop_.load(); });
        restart_ = true;
    }

    TMarkUploader& job_;
    const MarkUploaderEnvironment& env_;
    const catalogue::OperationContext context_;
    catalogue::BusyFlag busy_;
    catalogue::LabellerMarks marks_;
    LabellerDeviceLists lists_;
    int device_ = 0;
    // Counts suspending errors over all passes of this run.
    int errors_ = 0;
    bool restart_ = false;
    // PLUs the labeller accepted that are not yet written to marks_.
    std::vector<std::int64_t> pendingMarks_;
};

TMarkUploader::TMarkUploader(const core::JobRequest& request, MarkUploaderEnvironment environment,
                             platform::NotificationSink& sink)
    : request_(request), environment_(std::move(environment)), sink_(sink) {}

TMarkUploader::~TMarkUploader() = default;

void TMarkUploader::requestStop() {
    {
        // stop_ is set under stopMutex_, the mutex suspend() waits on, so a suspend cannot miss
        // the change between testing its predicate and starting to sleep.
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    stopChanged_.notify_all();
}

void TMarkUploader::run() {
    QString error;
    // A connection that cannot be opened is posted directly as status 7 for device 0, bypassing
    // post(), so it is never held back as a suspension.
    const auto connection = environment_.database.connect(&error);
    if (!connection) {
        sink_.post(platform::statusNotification(7, std::uint16_t(request_.jobCode), 0));
        return;
    }
    try {
        // A new Run per call, so the error count, the restart flag and the pending marks start
        // empty each time.
        Run(*this, *connection).run();
    } catch (...) {
        // The busy guards have cleared their marks while unwinding.
        sink_.post(platform::statusNotification(7, std::uint16_t(request_.jobCode), 0));
    }
}

} // namespace zendra::channels

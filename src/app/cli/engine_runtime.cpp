// Assembly of the engine for zendra-cli; see engine_runtime.h.
#include "app/cli/engine_runtime.h"

#include "catalogue/import/import_job.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/upload_log.h"
#include "channels/job_factory.h"
#include "core/mail_notice.h"
#include "core/status_texts.h"
#include "localisation/language_convertor.h"
#include "platform/printable_text.h"
#include "scalelink/catalogue_record_source.h"
#include "supervision/echo_test.h"
#include "supervision/mail_client.h"

#include <QDateTime>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <map>

namespace zendra::cli {

// Prints the handler's lines to stdout and keeps the outcomes it saw.
class EngineRuntime::PrintingView final : public core::NotificationView {
public:
    // `progressText`: the per-device progress line (device, position, maximum);
    // empty: no progress lines.
    PrintingView(bool timestamps, QString progressText)
        : timestamps_(timestamps), progressText_(std::move(progressText)) {}
    void addLine(const QString& line) override {
        // Lines carry device texts; a terminal or the journal must not act on them.
        QString text = platform::printableText(line);
        if (timestamps_)
            text.prepend(QDateTime::currentDateTime().toString(Qt::ISODateWithMs) +
                         QLatin1Char(' '));
        const QByteArray bytes = text.toUtf8() + '\n';
        std::lock_guard lock(mutex_);
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
        std::fflush(stdout);
    }
    // One line each time a device's list passes a quarter, so that a fleet's
    // devices show side by side without a line per record.
    void setDeviceProgress(std::uint32_t device, std::uint32_t position,
                           std::uint32_t maximum) override {
        if (progressText_.isEmpty() || maximum == 0)
            return;
        const int quarter = int(std::uint64_t(position) * 4 / maximum);
        int& shown = quarters_[device];
        if (position == 0)
            shown = 0;
        if (quarter <= shown)
            return;
        shown = quarter;
        addLine(progressText_.arg(device).arg(position).arg(maximum));
    }
    void deviceEnded(std::uint32_t device) override { quarters_.erase(device); }
    void jobEnded(bool success, const core::JobSummary& summary) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(success);
        busyDevices_ += summary.devicesBusy;
        if (observer_.jobEnded)
            observer_.jobEnded(success, summary);
    }
    int busyDevices() const {
        std::lock_guard lock(mutex_);
        return busyDevices_;
    }
    void importEnded(bool success) override {
        std::lock_guard lock(mutex_);
        import_ = success;
        if (observer_.importEnded)
            observer_.importEnded(success);
    }
    void observe(EngineObserver observer) {
        std::lock_guard lock(mutex_);
        observer_ = std::move(observer);
    }
    void notified(const platform::Notification& notification) {
        std::lock_guard lock(mutex_);
        if (observer_.notification)
            observer_.notification(notification);
    }
    std::vector<bool> jobs() const {
        std::lock_guard lock(mutex_);
        return jobs_;
    }
    std::optional<bool> import() const {
        std::lock_guard lock(mutex_);
        return import_;
    }

private:
    bool timestamps_;
    QString progressText_;
    std::map<std::uint32_t, int> quarters_; // per device, the last quarter shown
    mutable std::mutex mutex_;
    std::vector<bool> jobs_;
    int busyDevices_ = 0;
    std::optional<bool> import_;
    EngineObserver observer_;
};

EngineRuntime::EngineRuntime(CatalogueCommand& command, EngineRunOptions options)
    : command_(command), options_(options),
      mail_(std::make_unique<supervision::MailClients>(queue_)),
      echo_(std::make_unique<supervision::IcmpEchoTest>()),
      view_(std::make_unique<PrintingView>(
          options.timestampLines,
          options.deviceProgress
              ? command.dm.texts().GetWideText(QStringLiteral("treeview"), 222,
                                               QStringLiteral("Device #%1: %2 of %3 records sent"))
              : QString())) {
    catalogue::TDM1& dm = command.dm;
    auto settingsCopy = [this] { return settings_.settings(); };
    records_ = std::make_unique<scalelink::CatalogueRecordServices>(settingsCopy, dm.texts(),
                                                                    dm.errors(), clock_);
    const std::optional<int> selected = options_.selectedDevice;
    channels::ChannelEnvironment environment = channels::dataModuleEnvironment(
        dm, records_.get(), *echo_, [selected] { return selected; });
    environment.settings = settingsCopy;
    jobs_ = std::make_unique<channels::ChannelJobFactory>(environment);

    core::EngineHooks hooks;
    // Jobs read the catalogue through connections of their own, so there are no
    // shared datasets to refresh; the settings are read again.
    hooks.refreshData = [] { return true; };
    hooks.rereadPluSettings = [this] { settings_.reread(); };
    hooks.runImport = [this, &dm](platform::NotificationSink& sink) {
        return catalogue::runImportJob(dm, settings_.settings(), sink);
    };
    const std::optional<int> type = options_.selectedDeviceType;
    hooks.selectedDeviceType = [type] { return type; };

    // The jobs of one request share one database session, opened by the first.
    hooks.requestScope = [database = environment.database] {
        return std::make_shared<catalogue::ConnectionSharing>(database);
    };
    engine_ = std::make_unique<core::TEngine>(*jobs_, queue_, settings_, hooks, clock_,
                                              core::EngineOptions{options_.startTimers});

    const QString userName = dm.currentUser().name;
    consumer_ =
        std::thread([this, &database = dm.database(), userName] { consume(database, userName); });
}

EngineRuntime::~EngineRuntime() {
    engine_.reset(); // ends the engine thread after its job
    finishNotifications();
}

void EngineRuntime::consume(const catalogue::Database& database, const QString& userName) {
    QString error;
    std::unique_ptr<catalogue::Connection> connection = database.connect(&error);
    if (!connection)
        std::fprintf(stderr, "zendra-cli: the upload log cannot be written: %s\n",
                     error.toLocal8Bit().constData());
    core::NotificationHandlerHooks hooks;
    hooks.writeLog = [&connection, &database](const core::UploadLogEntry& row) {
        if (!connection)
            connection = database.connect(nullptr);
        if (!connection)
            return false;
        if (catalogue::writeUploadLogRow(connection->db(), row))
            return true;
        // A connection the server dropped is opened again for this row and the next.
        return connection->restoreIfLost() && catalogue::writeUploadLogRow(connection->db(), row);
    };
    hooks.mailNotice = [this](const QString& text, bool success) {
        core::MailNotice(text, success, settings_.mail(), *mail_);
    };
    hooks.userName = [userName] { return userName; };
    core::NotificationHandler handler(command_.dm.texts(), *view_, hooks, clock_);
    // A command's run is the user's job, as one started from a window: the outcome
    // flag starts set, and a job without start and end statuses is judged by it.
    handler.beginUserJob();
    while (std::optional<platform::Notification> next = queue_.take()) {
        view_->notified(*next);
        handler.handle(*next);
    }
    const core::JobSummary devices = handler.jobSummary();
    if (devices.devicesLoaded + devices.devicesFailed > 0)
        deviceOutcome_ = handler.jobOutcome() && devices.devicesFailed == 0;
}

void EngineRuntime::observe(EngineObserver observer) {
    view_->observe(std::move(observer));
}

void EngineRuntime::finishNotifications() {
    if (!consumer_.joinable())
        return;
    // What is queued is still handled; notices started by it then end on their
    // own (their result codes are nobody's business once the queue is closed).
    queue_.close();
    consumer_.join();
    if (!mail_->waitIdle(std::chrono::seconds(120)))
        std::fprintf(stderr, "zendra-cli: an e-mail notice is still being sent\n");
}

std::vector<bool> EngineRuntime::jobOutcomes() const {
    return view_->jobs();
}

int EngineRuntime::busyDevices() const {
    return view_->busyDevices();
}

std::optional<bool> EngineRuntime::importOutcome() const {
    return view_->import();
}

} // namespace zendra::cli

// The HTTP API of zendra-cli serve; see serve_http.h.
#include "app/cli/serve_http.h"

#include "http/job_board.h"
#include "printing/upload_log_texts.h"
#include "supervision/mail_client.h"
#include "supervision/ping_process.h"

#include <QDateTime>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>

namespace zendra::cli {
namespace {

// Prefixes the line with the local time in ISO form with milliseconds and writes it with stdio,
// flushing each time so that every request log line appears at once, even when standard output is
// a pipe or a file.
void printLine(const QString& line) {
    const QByteArray bytes =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + line)
            .toUtf8() +
        '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace

// A missing --http leaves listen unset, so start falls back to the setting. Every --http-plain is
// removed, and any number of them turns plain on.
bool takeHttpOptions(QStringList& args, HttpServeOptions* options, QString* error) {
    bool missingValue = false;
    options->listen = takeOption(args, QStringLiteral("--http"), &missingValue);
    if (missingValue) {
        *error = QStringLiteral("--http needs ADDRESS:PORT");
        return false;
    }
    options->plain = args.removeAll(QStringLiteral("--http-plain")) > 0;
    return true;
}

// Members are built in declaration order: metrics_ exists before jobs_ receives it. jobs_ is given
// the parameter runtime because runtime_ is declared last and is not yet bound at that point.
HttpApiRun::HttpApiRun(CatalogueCommand& command, EngineRuntime& runtime)
    : command_(command), jobs_(std::make_unique<http::JobBoard>(runtime.engine(), metrics_)),
      runtime_(runtime) {
    jobEvents_ =
        std::make_unique<http::JobEvents>(printing::uploadLogTexts(command.dm.texts()),
                                          [jobs = jobs_.get()] { return jobs->activeId(); });
    // Republishes each device state change on the event stream as a "device" event carrying the
    // device number and its state.
    QObject::connect(&states_, &http::DeviceStates::stateChanged, &events_,
                     [this](int device, const QString& state) {
                         events_.publish("device", QJsonObject{{QStringLiteral("device"), device},
                                                               {QStringLiteral("state"), state}});
                     });
    EngineObserver observer;
    // Status and progress notifications are posted to the thread of events_ as a queued call, with
    // the notification copied into the lambda, so publishing and state updates run in that event
    // loop rather than in the caller.
    observer.notification = [this](const platform::Notification& notification) {
        if (notification.message == platform::UM_STATUS ||
            notification.message == platform::UM_PROGRESS)
            QMetaObject::invokeMethod(
                &events_,
                [this, notification] {
                    for (const http::StreamEvent& event : jobEvents_->take(notification)) {
                        // A "result" event also records the device's sent and skipped counts
                        // before it is published.
                        if (event.name == "result")
                            states_.setRecords(
                                event.data.value(QStringLiteral("device")).toInt(),
                                {event.data.value(QStringLiteral("sent")).toInteger(),
                                 event.data.value(QStringLiteral("skipped")).toInteger()});
                        events_.publish(event.name, event.data);
                    }
                },
                Qt::QueuedConnection);
        // Mail results other than accepted and the three listed failures are not counted at all.
        if (notification.message != platform::UM_MAILRESULT)
            return;
        if (notification.wParam == supervision::kAccepted)
            metrics_.observeMail(true);
        else if (notification.wParam == supervision::kNoConnection ||
                 notification.wParam == supervision::kSocketError ||
                 notification.wParam == supervision::kNotSent)
            metrics_.observeMail(false);
    };
    // Records are counted whether or not the job succeeded.
    observer.jobEnded = [this](bool, const core::JobSummary& summary) {
        metrics_.observeRecords(summary.recordsSent, summary.recordsSkipped);
    };
    // The metrics are updated at once; the job board learns of the end through a queued call.
    observer.importEnded = [this](bool success) {
        metrics_.observeImport(success);
        QMetaObject::invokeMethod(
            jobs_.get(), [jobs = jobs_.get(), success] { jobs->importEnded(success); },
            Qt::QueuedConnection);
    };
    runtime_.observe(std::move(observer));
}

// The observer refers to the metrics held here.
HttpApiRun::~HttpApiRun() {
    // Runs before any member is destroyed, so the lambdas capturing this can no longer reach
    // metrics_, jobs_ or events_.
    runtime_.observe({});
}

// An option value wins over ServerOptions/HttpListen. An empty result after trimming leaves the
// API off and still counts as success; metrics and job events go on being fed by the observer.
bool HttpApiRun::start(const HttpServeOptions& options, QString* error) {
    const catalogue::ServerOptionsSettings& settings = command_.dm.settings().ServerOptions;
    const QString listen = options.listen.value_or(settings.HttpListen).trimmed();
    if (listen.isEmpty())
        return true;
    const auto address = http::parseListenAddress(listen, error);
    if (!address)
        return false;
    http::ApiSetup setup;
    setup.address = *address;
    setup.tls = http::TlsFiles{settings.HttpCertificate, settings.HttpKey};
    setup.metricsNeedToken = settings.HttpMetricsToken;
    setup.log = printLine;
    // Settings are in seconds and clamped to at least 1: 0 or -5 gives 1000 ms, 30 gives 30000 ms.
    setup.limits.requestTimeoutMs = std::max(1, settings.HttpRequestTimeout) * 1000;
    setup.limits.idleTimeoutMs = std::max(1, settings.HttpIdleTimeout) * 1000;
    setup.limits.maxConnections = std::max(1, settings.HttpMaxConnections);
    // A non-loopback address without certificate or key files is refused unless --http-plain was
    // given; with it, only a warning is printed.
    if (!address->loopback() && !setup.tls.any()) {
        if (!options.plain) {
            *error = QStringLiteral("%1 is not a loopback address: set ServerOptions/"
                                    "HttpCertificate and HttpKey for TLS, or give --http-plain")
                         .arg(address->address.toString());
            return false;
        }
        command_.context.err << "zendra-cli: warning: the HTTP API on "
                             << address->address.toString()
                             << " is not encrypted; tokens cross the network in clear\n";
        command_.context.err.flush();
    }
    web_ = std::make_unique<http::WebAuth>(
        std::chrono::seconds(std::max(1, settings.HttpSessionTimeout)));
    // service_ keeps pointers to members declared before it, so it is destroyed before they are.
    service_ = std::make_unique<http::ApiService>(
        http::ApiContext{command_.dm, command_.ops, &runtime_.engine(), jobs_.get(), &metrics_,
                         &states_, web_.get(), &events_});
    if (!service_->start(setup, error))
        return false;
    // The echo test and the device watch start only after the service has started; on failure both
    // stay null.
    echo_ = std::make_unique<supervision::IcmpEchoTest>();
    watch_ = std::make_unique<http::DeviceWatch>(command_.dm, *echo_, states_);
    command_.context.err << "zendra-cli: HTTP API on " << (setup.tls.any() ? "https://" : "http://")
                         << (address->address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QLatin1Char('[') + address->address.toString() + QLatin1Char(']')
                                 : address->address.toString())
                         << ":" << service_->port() << "\n";
    command_.context.err.flush();
    return true;
}

} // namespace zendra::cli

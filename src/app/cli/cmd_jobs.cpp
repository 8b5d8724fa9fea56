// zendra-cli upload [--full], report, trans-report, import, clear-plu --device N and
// send-passwords: run one engine job in this process and print its lines as they
// come; exit 0 when the job's outcome says success and no device was skipped as
// busy. SIGTERM and SIGINT stop the job in order (exit 1). When an engine already runs
// for this user (`zendra-cli serve` or the GUI), the request is passed to it.
// `upload --full` first forgets what the scales acknowledged, so that a changed-only
// upload sends every PLU record again.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "app/cli/engine_runtime.h"
#include "app/cli/stop_signals.h"
#include "catalogue/dialect.h"
#include "core/engine_requests.h"
#include "platform/fixed4.h"
#include "platform/request_socket.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace zendra::cli {
namespace {

QString requestName(core::EngineRequest request) {
    const std::string_view name = core::kEngineRequestNames[std::size_t(request)];
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// Passes the request to the running engine of this user.
int passToRunningEngine(CliContext& context, core::EngineRequest request) {
    QString detail;
    const QString name = requestName(request);
    switch (platform::sendRequest(name, &detail)) {
    case platform::SendResult::Sent:
        context.out << "zendra-cli: an engine is running for this user; " << name
                    << " was passed to it (its lines appear there)\n";
        context.out.flush();
        return kExitOk;
    case platform::SendResult::Busy:
        context.err << "zendra-cli: the running engine of this user is busy with another job; "
                    << name << " was dropped; try again later\n";
        break;
    case platform::SendResult::NoServer:
        context.err << "zendra-cli: another job of this user is running; try again later\n";
        break;
    case platform::SendResult::Rejected:
    case platform::SendResult::Failed:
        context.err << "zendra-cli: the running engine did not take " << name << ": " << detail
                    << "\n";
        break;
    }
    context.err.flush();
    return kExitFailure;
}

std::optional<int> deviceType(CatalogueCommand& command, int device) {
    try {
        QSqlQuery query =
            catalogue::runSql(command.dm.connection().db(),
                              QStringLiteral("SELECT Type FROM SETUP WHERE NUM = ?"), {device});
        if (query.next())
            return query.value(0).toInt();
    } catch (const catalogue::DatabaseError& error) {
        command.context.err << "zendra-cli: " << error.message() << "\n";
    }
    return std::nullopt;
}

// The highest row number of the sales totals, to tell this run's rows apart.
std::optional<qint64> lastReportRow(CatalogueCommand& command) {
    try {
        QSqlQuery query = catalogue::runSql(command.dm.connection().db(),
                                            QStringLiteral("SELECT MAX(ID) FROM Report"), {});
        return query.next() ? query.value(0).toLongLong() : 0;
    } catch (const catalogue::DatabaseError& error) {
        command.context.err << "zendra-cli: " << error.message() << "\n";
    }
    return std::nullopt;
}

// Prints the sales totals stored after row `after`: what the report job read.
void printStoredReportRows(CatalogueCommand& command, qint64 after) {
    try {
        QSqlQuery query = catalogue::runSql(
            command.dm.connection().db(),
            QStringLiteral("SELECT Scale, PLU, Quantity, Weight, Price FROM Report WHERE ID > ? "
                           "ORDER BY Scale, PLU, ID"),
            {after});
        while (query.next())
            command.context.out
                << "stored: device " << query.value(0).toInt() << ", PLU "
                << query.value(1).toLongLong() << ", quantity " << query.value(2).toLongLong()
                << ", weight " << platform::Fixed4::fromDouble(query.value(3).toDouble()).toString()
                << " kg, amount "
                << platform::Fixed4::fromDouble(query.value(4).toDouble()).toString() << "\n";
        command.context.out.flush();
    } catch (const catalogue::DatabaseError& error) {
        command.context.err << "zendra-cli: " << error.message() << "\n";
    }
}

// upload --full: what the scales acknowledged is forgotten, so that the upload
// sends every PLU record and records them afresh.
bool forgetAcknowledgedRecords(CatalogueCommand& command) {
    return command.ops.devices.ForgetAcknowledgedRecords();
}

int runJob(CliContext& context, core::EngineRequest request, std::optional<int> device = {},
           bool full = false) {
    if (platform::requestServerRunning()) {
        if (device)
            return context.usageError(
                QStringLiteral("an engine is running for this user; clear the PLU file from "
                               "its device list, or stop it first"));
        if (full) {
            const int forgotten = runWithCatalogue(context, [](CatalogueCommand& command) {
                return forgetAcknowledgedRecords(command)
                           ? kExitOk
                           : command.fail(QStringLiteral("the full upload could not be prepared"));
            });
            if (forgotten != kExitOk)
                return forgotten;
        }
        return passToRunningEngine(context, request);
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        QString error;
        const std::unique_ptr<platform::EngineLock> lock = platform::EngineLock::claim(&error);
        if (!lock)
            return command.fail(error);
        if (full && !forgetAcknowledgedRecords(command))
            return command.fail(QStringLiteral("the full upload could not be prepared"));
        EngineRunOptions options;
        options.deviceProgress = request == core::EngineRequest::StartUpload;
        if (device) {
            options.selectedDevice = device;
            options.selectedDeviceType = deviceType(command, *device);
            if (!options.selectedDeviceType)
                return command.fail(QStringLiteral("there is no device %1").arg(*device));
        }
        const bool report = request == core::EngineRequest::DownLoadReport;
        const std::optional<qint64> before = report ? lastReportRow(command) : std::nullopt;
        EngineRuntime runtime(command, options);
        // A stop signal ends the job at its next record, so that every device is
        // closed and its busy mark cleared; the rest of the request is skipped.
        std::atomic<bool> stopped{false};
        const StopSignals stop([&runtime, &stopped] {
            if (!stopped.exchange(true))
                std::fputs("zendra-cli: stopping; the devices in progress are released first\n",
                           stderr);
            runtime.engine().abandonCurrentRequest();
        });
        if (!stop.ok())
            return command.fail(QStringLiteral("the stop signals cannot be handled"));
        runtime.engine().runRequest(request);
        runtime.finishNotifications();
        if (before)
            printStoredReportRows(command, *before);

        const std::vector<bool> jobs = runtime.jobOutcomes();
        const bool jobsOk = std::all_of(jobs.begin(), jobs.end(), [](bool ok) { return ok; });
        bool success = jobsOk && !jobs.empty();
        if (request == core::EngineRequest::StartImport)
            success = runtime.importOutcome().value_or(false) && jobsOk;
        else if (jobs.empty()) {
            // An HI-700's clear has no job start and end: its device's result decides.
            success = runtime.deviceOutcome().value_or(false);
            if (!runtime.deviceOutcome())
                command.context.err << "zendra-cli: nothing was done for this device\n";
        }
        if (const int busy = runtime.busyDevices(); busy > 0) {
            // Not an error of this job, but the devices were not loaded.
            command.context.err << "zendra-cli: " << busy
                                << " device(s) were busy with another job and were left "
                                   "alone; run the command again later\n";
            success = false;
        }
        if (stopped) {
            command.context.err << "zendra-cli: stopped by a signal before the end\n";
            success = false;
        }
        command.printErrors();
        return success ? kExitOk : kExitFailure;
    });
}

int noArguments(CliContext& context, const QStringList& args, core::EngineRequest request,
                const char* group) {
    if (!args.isEmpty())
        return context.usageError(
            QStringLiteral("%1 takes no arguments").arg(QLatin1String(group)));
    return runJob(context, request);
}

} // namespace

int runUploadCommand(CliContext& context, const QStringList& args) {
    QStringList rest = args;
    const bool full = rest.removeAll(QStringLiteral("--full")) > 0;
    if (!rest.isEmpty())
        return context.usageError(QStringLiteral("usage: upload [--full]"));
    return runJob(context, core::EngineRequest::StartUpload, std::nullopt, full);
}

int runReportCommand(CliContext& context, const QStringList& args) {
    return noArguments(context, args, core::EngineRequest::DownLoadReport, "report");
}

int runTransReportCommand(CliContext& context, const QStringList& args) {
    return noArguments(context, args, core::EngineRequest::DownLoadTransReport, "trans-report");
}

int runImportCommand(CliContext& context, const QStringList& args) {
    return noArguments(context, args, core::EngineRequest::StartImport, "import");
}

int runSendPasswordsCommand(CliContext& context, const QStringList& args) {
    return noArguments(context, args, core::EngineRequest::UploadPSWD, "send-passwords");
}

int runClearPluCommand(CliContext& context, const QStringList& args) {
    QStringList rest = args;
    bool missingValue = false;
    const std::optional<QString> text = takeOption(rest, QStringLiteral("--device"), &missingValue);
    if (!text || missingValue || !rest.isEmpty())
        return context.usageError(QStringLiteral("usage: clear-plu --device N"));
    const std::optional<qint64> device = parseNumber(*text, 1, 255);
    if (!device)
        return context.usageError(QStringLiteral("'%1' is not a device number").arg(*text));
    return runJob(context, core::EngineRequest::ClearPLU, int(*device));
}

} // namespace zendra::cli

// zendra-cli monitor: the device monitoring without a window, for servers
// without a display. The same polling as the monitoring window (TTCPMonitor);
// prints one line per change of a device's state until SIGTERM or SIGINT, or
// one line per device after a single pass with --once. --json prints each line
// as one object {"device", "name", "ip", "state"}.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "app/cli/stop_signals.h"

#include "catalogue/monitor_device_source.h"
#include "platform/notification_queue.h"
#include "supervision/device_monitor.h"
#include "supervision/ping_process.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace zendra::cli {
namespace {

// Printed for any argument other than the two flags.
constexpr char kUsage[] = "usage: monitor [--once] [--json]";

// A JSON string literal with its quotes.
QString jsonString(const QString& text) {
    // Serialising a one-element array gives `["..."]` with the text quoted and escaped. Cutting
    // the first and last byte leaves just the JSON string; for example, a"b becomes ["a\"b"], then
    // "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Holds a reference to the command, so it must not outlive the catalogue run that created it.
class StatePrinter {
public:
    StatePrinter(const CatalogueCommand& command, bool json) : command_(command), json_(json) {}

    void print(const catalogue::DeviceRecord& device, const QString& state) const {
        // In JSON the device number is written bare and the other fields as JSON strings. Plain
        // output is the same four fields separated by tabs.
        if (json_)
            command_.line(
                QStringLiteral("{\"device\": %1, \"name\": %2, \"ip\": %3, \"state\": %4}")
                    .arg(device.number)
                    .arg(jsonString(device.name), jsonString(device.ip), jsonString(state)));
        else
            command_.line(QStringLiteral("%1\t%2\t%3\t%4")
                              .arg(device.number)
                              .arg(device.name, device.ip, state));
        // Flushed after every line so a reader on a pipe sees each change as soon as it is
        // printed.
        command_.context.out.flush();
    }

private:
    const CatalogueCommand& command_;
    bool json_;
};

} // namespace

int runMonitorCommand(CliContext& context, const QStringList& args) {
    QStringList rest = args;
    // removeAll drops every copy, so the flags may come in any order or repeat. Anything left over
    // is a usage error.
    const bool once = rest.removeAll(QStringLiteral("--once")) > 0;
    const bool json = rest.removeAll(QStringLiteral("--json")) > 0;
    if (!rest.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const auto list = command.ops.devices.ListDevices();
        if (!list)
            return command.fail(QStringLiteral("the devices could not be read"));
        // Keyed by number so notifications can find their device. QMap's ordered iteration also
        // makes the --once output come out in device-number order.
        QMap<int, catalogue::DeviceRecord> devices;
        for (const catalogue::DeviceRecord& device : *list)
            devices.insert(device.number, device);
        StopSignals stop;
        // Only the continuous run needs the stop signals, since it ends only through them. With
        // --once, a failure to install them is ignored.
        if (!once && !stop.ok())
            return command.fail(QStringLiteral("the stop signals cannot be handled"));

        const StatePrinter printer(command, json);
        // The last state seen per device. value() gives 0 for a device not yet seen, so a first
        // notification of state 0 counts as no change and is neither stored nor printed.
        QMap<int, std::uint32_t> states;
        bool listUnreadable = false;
        platform::QueuedNotificationSink sink;
        QObject::connect(&sink, &platform::QueuedNotificationSink::notified,
                         [&](const platform::Notification& notification) {
                             if (notification.message != platform::UM_MONITOR)
                                 return;
                             // This lParam is not a device state: it marks that the device list
                             // could not be read. It is remembered and turns the whole command
                             // into a failure after the run.
                             if (notification.lParam == supervision::kMonitorListUnreadable) {
                                 listUnreadable = true;
                                 return;
                             }
                             // wParam carries the device number. Devices missing from the list
                             // read at start are ignored, as are repeats of the state already
                             // stored.
                             const int device = int(notification.wParam);
                             if (!devices.contains(device) ||
                                 states.value(device) == notification.lParam)
                                 return;
                             states.insert(device, notification.lParam);
                             // With --once nothing is printed here; the states are collected and
                             // printed once after the pass.
                             if (!once)
                                 printer.print(devices.value(device),
                                               supervision::monitorStateName(notification.lParam));
                         });

        supervision::IcmpEchoTest echo;
        supervision::MonitorOptions options;
        // One pass for --once; 0 for the continuous run, which only a stop signal ends.
        options.passes = once ? 1 : 0;
        // Posted as a queued call on qApp, so quit runs in the main event loop whichever thread
        // calls finished.
        options.finished = [] {
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        };
        {
            // Scoped so the monitor is torn down, ending its work, before the posted notifications
            // are drained below.
            supervision::TTCPMonitor monitor(
                echo, catalogue::monitorSourceFactory(command.dm.database()), sink,
                command.dm.errors(), command.dm.texts(), options);
            // Returns when finished posts quit after the single pass, or when a stop signal ends
            // the loop.
            QCoreApplication::exec();
            monitor.Terminate();
        }                                          // waits for the group in progress
        // Notifications the monitor queued after exec returned are still pending. Delivering them
        // here puts the final group's states into `states` before they are read.
        QCoreApplication::sendPostedEvents(&sink); // the last group's states
        if (listUnreadable)
            return command.fail(QStringLiteral("the devices could not be read"));
        if (once) {
            // as_const keeps the QMap from detaching. Each device is printed exactly once, with
            // its last state, or the name of state 0 if none arrived.
            for (const catalogue::DeviceRecord& device : std::as_const(devices))
                printer.print(device, supervision::monitorStateName(states.value(device.number)));
        }
        // Printed before returning kExitOk, so reported errors do not change the exit status.
        command.printErrors();
        return kExitOk;
    });
}

} // namespace zendra::cli

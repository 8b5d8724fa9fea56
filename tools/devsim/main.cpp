// zendra-devsim: runs a simulated device on a loopback address until it is told to
// stop (SIGINT or SIGTERM). Each simulator kind is one entry of kKinds.
//   zendra-devsim scale --ip 127.0.0.N --num N [--type CODE] [--dump FILE] [--load FILE]
//                       [--ack-delay MS]
//   zendra-devsim fleet --count C --first-ip 127.0.0.K --num N [the scale options]
//   zendra-devsim packer --ip 127.0.0.N [--port P] --dir DIR [--user NAME] [--password TEXT]
//                        [--refuse-login] [--refuse-writes] [--drop-data]
//   zendra-devsim hi700 --ip 127.0.0.N [--dump DIR] [--reject-all] [--reject N] [--silent]
//                       [--reject-from N] [--close-mid N] [--split-reply N]
//                       [--segment-pause MS] [--refusal TEXT]
//   zendra-devsim labeller --ip 127.0.0.N [--dump FILE] [--totals FILE] [fault switches]
//   zendra-devsim totals "R3 01:NN TTAL.DAT RBA"   (a totals program for the labeller job)
#include "hi700_simulator.h"
#include "labeller_simulator.h"
#include "packer_simulator.h"
#include "scale_simulator.h"

#include "channels/labeller/labeller_frame.h"
#include "channels/labeller/labeller_totals_file.h"
#include "platform/tcp_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <pthread.h>
#include <vector>

namespace {

using zendra::devsim::Hi700Simulator;
using zendra::devsim::ScaleSimulator;

// Function-local statics are created on first use and shared by every caller.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Prints the message and the full synopsis to stderr and returns exit code 2.
int usage(const QString& message) {
    err() << "zendra-devsim: " << message << "\n"
          << "usage: zendra-devsim scale --ip 127.0.0.N --num N [--type CODE] [--dump FILE] "
             "[--load FILE] [--ack-delay MS]\n"
          << "       zendra-devsim fleet --count C --first-ip 127.0.0.K --num N [--type CODE] "
             "[--dump FILE] [--load FILE] [--ack-delay MS]\n"
          << "       zendra-devsim packer --ip 127.0.0.N [--port P] --dir DIR [--user NAME] "
             "[--password TEXT] [--refuse-login] [--refuse-writes] [--drop-data]\n"
          << "       zendra-devsim hi700 --ip 127.0.0.N [--dump DIR] [--reject-all] [--reject N] "
             "[--reject-from N] [--silent] [--close-mid N] [--split-reply N] "
             "[--segment-pause MS] [--refusal TEXT]\n"
          << "       zendra-devsim labeller --ip 127.0.0.N [--dump FILE] [--totals FILE] [--nak] "
             "[--wait-forever] [--ignore-enquiry] [--garbage] [--eot-after N] [--drop-after N]\n"
             "       zendra-devsim totals \"R3 01:NN TTAL.DAT RBA\"\n";
    err().flush();
    return 2;
}

// Blocks until SIGINT or SIGTERM (both blocked in every thread beforehand).
void waitForStopSignal(const sigset_t& signals) {
    // This works only because main blocks both signals before any thread starts; the signal stays
    // pending until sigwait takes it.
    int received = 0;
    sigwait(&signals, &received);
}

// What a command accepts: switches, and options that take a text or a number.
struct OptionTable {
    // A switch that is present is set to true. A switch that is absent keeps its default.
    std::map<QString, bool*> switches;
    std::map<QString, QString*> texts;
    std::map<QString, int*> numbers;
};

// Parses the arguments into the table's targets; an error message, or an empty string.
QString parseOptions(const QStringList& args, const OptionTable& table) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& option = args[i];
        if (const auto flag = table.switches.find(option); flag != table.switches.end()) {
            *flag->second = true;
            continue;
        }
        const auto text = table.texts.find(option);
        const auto number = table.numbers.find(option);
        if (text == table.texts.end() && number == table.numbers.end())
            return QStringLiteral("unknown option %1").arg(option);
        if (i + 1 >= args.size())
            return QStringLiteral("option %1 needs a value").arg(option);
        const QString& value = args[++i];
        if (text != table.texts.end()) {
            *text->second = value;
            continue;
        }
        bool ok = false;
        const int parsed = value.toInt(&ok);
        if (!ok)
            return QStringLiteral("%1 needs a number").arg(option);
        *number->second = parsed;
    }
    return {};
}

// Options of the scale and fleet commands.
struct ScaleOptions {
    QString ip, dump, load;
    // -1 marks --num as missing, which the check below reports.
    int number = -1;
    int type = 0;
    int ackDelayMs = 0;
    // The default of 1 lets a single scale go through the same loop as a fleet.
    int count = 1; // fleet only
};

// Parses the options; an error message, or an empty string.
QString parseScaleOptions(const QStringList& args, bool fleet, ScaleOptions& options) {
    // The address option is "--first-ip" for a fleet and "--ip" for a scale; both fill options.ip.
    OptionTable table{{},
                      {{QLatin1String(fleet ? "--first-ip" : "--ip"), &options.ip},
                       {QStringLiteral("--dump"), &options.dump},
                       {QStringLiteral("--load"), &options.load}},
                      {{QStringLiteral("--num"), &options.number},
                       {QStringLiteral("--type"), &options.type},
                       {QStringLiteral("--ack-delay"), &options.ackDelayMs}}};
    if (fleet)
        table.numbers[QStringLiteral("--count")] = &options.count;
    if (QString problem = parseOptions(args, table); !problem.isEmpty())
        return problem;
    if (options.ackDelayMs < 0 || options.ackDelayMs > 60000)
        return QStringLiteral("--ack-delay must lie between 0 and 60000 ms");
    if (fleet && (options.count < 1 || options.count > 1000))
        return QStringLiteral("--count must lie between 1 and 1000");
    // The last scale's number, number + count - 1, may not exceed 63535. For example, --num 63000
    // --count 600 gives 63599 and is rejected, with the same message as a missing option.
    if (options.ip.isEmpty() || options.number < 0 || options.number + options.count - 1 > 63535)
        return fleet ? QStringLiteral("fleet needs --count, --first-ip and --num")
                     : QStringLiteral("scale needs --ip and --num");
    return {};
}

// The address `offset` places after `first`, when both are dotted loopback addresses.
std::optional<QString> nextAddress(const QString& first, int offset) {
    in_addr address{};
    if (::inet_pton(AF_INET, first.toLatin1().constData(), &address) != 1)
        return std::nullopt;
    const std::uint32_t value = ntohl(address.s_addr) + std::uint32_t(offset);
    if ((value >> 24) != 127)
        return std::nullopt;
    address.s_addr = htonl(value);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return QString::fromLatin1(text);
}

// Runs `count` simulated scales on consecutive addresses and numbers until a stop
// signal; one dump file per scale (the number appended to the fleet's file name).
int runScales(const ScaleOptions& options, bool fleet, const sigset_t& signals) {
    std::vector<std::unique_ptr<ScaleSimulator>> scales;
    for (int i = 0; i < options.count; ++i) {
        const auto ip = nextAddress(options.ip, i);
        if (!ip) {
            err() << "zendra-devsim: no loopback address " << i << " places after " << options.ip
                  << "\n";
            return 1;
        }
        const int number = options.number + i;
        auto scale = std::make_unique<ScaleSimulator>(*ip, number, options.type);
        QString error;
        if (!options.load.isEmpty() && !scale->loadFile(options.load, &error)) {
            err() << "zendra-devsim: " << error << "\n";
            return 1;
        }
        if (!options.dump.isEmpty())
            scale->setDumpFile(fleet ? options.dump + QLatin1Char('.') + QString::number(number)
                                     : options.dump);
        scale->setAckDelay(std::chrono::milliseconds(options.ackDelayMs));
        if (!scale->start(&error)) {
            err() << "zendra-devsim: " << error << "\n";
            return 1;
        }
        out() << "scale " << number << " (type " << options.type << ") listening on " << *ip << ":"
              << scale->port() << "\n";
        scales.push_back(std::move(scale));
    }
    out().flush();
    waitForStopSignal(signals);
    // Every scale is stopped before any dump is printed.
    for (auto& scale : scales)
        scale->stop();
    for (const auto& scale : scales) {
        if (fleet)
            out() << "# scale " << scale->number() << "\n";
        out() << scale->hexDump();
    }
    out().flush();
    return 0;
}

int runScale(const QStringList& args, const sigset_t& signals) {
    ScaleOptions options;
    const QString problem = parseScaleOptions(args, false, options);
    if (!problem.isEmpty())
        return usage(problem);
    return runScales(options, false, signals);
}

int runFleet(const QStringList& args, const sigset_t& signals) {
    ScaleOptions options;
    const QString problem = parseScaleOptions(args, true, options);
    if (!problem.isEmpty())
        return usage(problem);
    return runScales(options, true, signals);
}

int runPacker(const QStringList& args, const sigset_t& signals) {
    using zendra::devsim::PackerSimulator;
    QString ip, directory;
    QString user = QString::fromLatin1(PackerSimulator::kDefaultUser);
    QString password = QString::fromLatin1(PackerSimulator::kDefaultPassword);
    // The default port 21 is the standard FTP control port.
    int port = 21;
    zendra::devsim::PackerFaults faults;
    const QString problem =
        parseOptions(args, {{{QStringLiteral("--refuse-login"), &faults.refuseLogin},
                             {QStringLiteral("--refuse-writes"), &faults.refuseWrites},
                             {QStringLiteral("--drop-data"), &faults.dropData}},
                            {{QStringLiteral("--ip"), &ip},
                             {QStringLiteral("--dir"), &directory},
                             {QStringLiteral("--user"), &user},
                             {QStringLiteral("--password"), &password}},
                            {{QStringLiteral("--port"), &port}}});
    if (!problem.isEmpty())
        return usage(problem);
    if (ip.isEmpty() || directory.isEmpty())
        return usage(QStringLiteral("packer needs --ip and --dir"));
    if (!QDir(directory).exists())
        return usage(QStringLiteral("directory %1 does not exist").arg(directory));

    // The absolute path resolves a relative --dir against the current directory at startup.
    PackerSimulator packer(ip, QDir(directory).absolutePath(), port, faults, user, password);
    QString error;
    if (!packer.start(&error)) {
        err() << "zendra-devsim: " << error << "\n";
        return 1;
    }
    out() << "packer FTP server listening on " << ip << ":" << packer.port() << ", serving "
          << packer.directory() << "\n";
    out().flush();
    waitForStopSignal(signals);
    packer.stop();
    return 0;
}

int runHi700(const QStringList& args, const sigset_t& signals) {
    QString ip, dump, refusal;
    zendra::devsim::Hi700Faults faults;
    const QString problem =
        parseOptions(args, {{{QStringLiteral("--reject-all"), &faults.rejectAll},
                             {QStringLiteral("--silent"), &faults.silent}},
                            {{QStringLiteral("--ip"), &ip},
                             {QStringLiteral("--dump"), &dump},
                             {QStringLiteral("--refusal"), &refusal}},
                            {{QStringLiteral("--reject"), &faults.rejectNth},
                             {QStringLiteral("--reject-from"), &faults.rejectFrom},
                             {QStringLiteral("--close-mid"), &faults.closeMidDocument},
                             {QStringLiteral("--split-reply"), &faults.replySegments},
                             {QStringLiteral("--segment-pause"), &faults.segmentPauseMs}}});
    if (!problem.isEmpty())
        return usage(problem);
    if (ip.isEmpty())
        return usage(QStringLiteral("hi700 needs --ip"));
    if (faults.replySegments < 0 || faults.replySegments > 100)
        return usage(QStringLiteral("--split-reply must lie between 0 and 100"));
    if (faults.segmentPauseMs < 0 || faults.segmentPauseMs > 60000)
        return usage(QStringLiteral("--segment-pause must lie between 0 and 60000 ms"));
    // The refusal text is passed to the simulator as UTF-8 bytes.
    faults.refusal = refusal.toUtf8();

    Hi700Simulator device(ip);
    device.setFaults(faults);
    if (!dump.isEmpty()) {
        // mkpath also creates parent directories, and succeeds when the directory already exists.
        if (!QDir().mkpath(dump)) {
            err() << "zendra-devsim: cannot create " << dump << "\n";
            return 1;
        }
        device.setDumpDir(dump);
    }
    QString error;
    if (!device.start(&error)) {
        err() << "zendra-devsim: " << error << "\n";
        return 1;
    }
    out() << "hi700 listening on " << ip << ":" << Hi700Simulator::kPort << "\n";
    out().flush();
    waitForStopSignal(signals);
    device.stop();
    // The summary counts documents and table rows after the device has stopped.
    const auto documents = device.documents();
    int accepted = 0;
    for (const auto& document : documents)
        accepted += document.accepted ? 1 : 0;
    out() << "documents " << documents.size() << ", accepted " << accepted << "\n";
    for (const char* table : {"plu", "barcodes", "totals", "ingredients"})
        out() << table << " " << device.rows(QLatin1String(table)).size() << "\n";
    out().flush();
    return 0;
}

// The totals and faults are set before start, so the first connection already sees them. No option
// here sets nakAfterFrames or faultyConnections, so they keep their -1 defaults.
int runLabeller(const QStringList& args, const sigset_t& signals) {
    QString ip, dump, totals;
    zendra::devsim::LabellerFaults faults;
    const QString problem =
        parseOptions(args, {{{QStringLiteral("--nak"), &faults.nakEveryFrame},
                             {QStringLiteral("--wait-forever"), &faults.waitForever},
                             {QStringLiteral("--ignore-enquiry"), &faults.ignoreEnquiry},
                             {QStringLiteral("--garbage"), &faults.garbage}},
                            {{QStringLiteral("--ip"), &ip},
                             {QStringLiteral("--dump"), &dump},
                             {QStringLiteral("--totals"), &totals}},
                            {{QStringLiteral("--eot-after"), &faults.eotAfterFrames},
                             {QStringLiteral("--drop-after"), &faults.dropAfterFrames}}});
    if (!problem.isEmpty())
        return usage(problem);
    if (ip.isEmpty())
        return usage(QStringLiteral("labeller needs --ip"));
    zendra::devsim::LabellerSimulator labeller(ip);
    QString error;
    if (!totals.isEmpty() && !labeller.loadTotalsFile(totals, &error)) {
        err() << "zendra-devsim: " << error << "\n";
        return 1;
    }
    labeller.setFaults(faults);
    if (!dump.isEmpty())
        labeller.setDumpFile(dump);
    if (!labeller.start(&error)) {
        err() << "zendra-devsim: " << error << "\n";
        return 1;
    }
    out() << "labeller listening on " << ip << ":" << labeller.port() << "\n";
    out().flush();
    waitForStopSignal(signals);
    labeller.stop();
    out() << labeller.records().size() << " records accepted, " << labeller.totalsResets()
          << " totals resets\n";
    out().flush();
    return 0;
}

// The totals program: asks the simulated labeller named by fis3d_ip.ini in the
// working directory and the command's device number for its totals, and writes
// them to ttal.dat there. Exit code 0 only when the file was written.
int runTotals(const QStringList& args, const sigset_t&) {
    if (args.size() != 1)
        return usage(QStringLiteral("totals takes the command text as one argument"));
    const QByteArray command = args.first().toLatin1();
    const std::optional<int> device = zendra::channels::deviceOfTotalsCommand(command);
    if (!device)
        return usage(QStringLiteral("not a totals command: %1").arg(args.first()));
    QFile ini(QStringLiteral("fis3d_ip.ini"));
    if (!ini.open(QIODevice::ReadOnly)) {
        err() << "zendra-devsim: no fis3d_ip.ini in " << QDir::currentPath() << "\n";
        return 1;
    }
    const QString ip = QString::fromLatin1(ini.readLine().trimmed()) + QString::number(*device);
    // Simulated devices live on the loopback network only.
    if (!zendra::platform::isDottedIpv4(ip) || !ip.startsWith(QLatin1String("127."))) {
        err() << "zendra-devsim: not a loopback address: " << ip << "\n";
        // An address that is not a loopback address exits with 2, like a usage error, instead of
        // 1.
        return 2;
    }
    zendra::platform::TcpClient client;
    const zendra::platform::TcpTimeouts timeouts{std::chrono::milliseconds(5000),
                                                 std::chrono::milliseconds(5000),
                                                 std::chrono::milliseconds(10000)};
    if (client.connect(ip, zendra::channels::labeller::kPort, timeouts) !=
        zendra::platform::TcpClient::ConnectResult::Connected) {
        err() << "zendra-devsim: no labeller at " << ip << "\n";
        return 1;
    }
    // The request line ends in CRLF; the simulator reads up to the LF.
    const QByteArray request = command + "\r\n";
    if (!client.sendAll(request.constData(), std::size_t(request.size()))) {
        err() << "zendra-devsim: the request cannot be sent\n";
        return 1;
    }
    QByteArray answer;
    char chunk[4096];
    // Reads until the labeller closes the connection, which the simulator does after sending its
    // totals. A negative count is an error.
    for (;;) {
        const std::ptrdiff_t received = client.receiveSome(chunk, sizeof chunk);
        if (received < 0) {
            err() << "zendra-devsim: the labeller's answer did not come\n";
            return 1;
        }
        if (received == 0)
            break;
        answer.append(chunk, received);
    }
    // QSaveFile writes to a temporary file and renames it on commit, so ttal.dat is either
    // complete or untouched. An empty answer still writes an empty file and returns 0.
    QSaveFile file(QStringLiteral("ttal.dat"));
    if (!file.open(QIODevice::WriteOnly) || file.write(answer) != answer.size() || !file.commit()) {
        err() << "zendra-devsim: ttal.dat cannot be written\n";
        return 1;
    }
    return 0;
}

// Pairs a command name with the function that runs it; main picks the first entry whose name
// matches exactly.
struct Kind {
    const char* name;
    int (*run)(const QStringList& args, const sigset_t& signals);
};
const Kind kKinds[] = {
    {"scale", runScale}, {"fleet", runFleet},       {"packer", runPacker},
    {"hi700", runHi700}, {"labeller", runLabeller}, {"totals", runTotals},
};

} // namespace

// SIGINT and SIGTERM are blocked before QCoreApplication or any simulator thread exists, so every
// thread inherits the mask and only sigwait receives them.
int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage(QStringLiteral("which device?"));
    // The device kind is removed from the list, and the rest is passed to the runner as its
    // options.
    const QString kind = args.takeFirst();
    for (const Kind& entry : kKinds)
        if (kind == QLatin1String(entry.name))
            return entry.run(args, signals);
    return usage(QStringLiteral("unknown device kind %1").arg(kind));
}

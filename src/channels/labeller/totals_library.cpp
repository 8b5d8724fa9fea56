// Labeller totals library (see totals_library.h).
#include "channels/labeller/totals_library.h"

#include "platform/child_environment.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zendra::channels {
namespace {

// The serial-line settings the maker's library reads; kept as it expects them.
constexpr const char* kCommode = "0:9600:E:8:1:0:4:4:4:2:20:09:20\r\n";

// A clip of our own for the library's progress window: an empty RIFF AVI.
QByteArray placeholderClip() {
    // Builds the 12-byte clip: the RIFF tag, a size field of 4 written least significant byte
    // first, and the AVI form type, which is all the size field counts.
    QByteArray clip("RIFF");
    const quint32 size = 4;
    for (int i = 0; i < 4; ++i)
        clip.append(char((size >> (8 * i)) & 0xFF));
    clip.append("AVI ");
    return clip;
}

} // namespace

ProgramTotalsLibrary::ProgramTotalsLibrary(QString commandLine, QString workDirectory,
                                           std::chrono::milliseconds timeout,
                                           std::function<bool()> stopRequested)
    : commandLine_(std::move(commandLine)), workDirectory_(std::move(workDirectory)),
      timeout_(timeout), stopRequested_(std::move(stopRequested)) {}

// Returns -1 when there is no program or it cannot be started, -2 when it was killed for a stop or
// the time-out, -3 when it crashed, and otherwise its exit code; lastError_ is cleared first, so a
// success leaves it empty.
int ProgramTotalsLibrary::TCPIP_FIS(const QByteArray& command) {
    lastError_.clear();
    // Split as shell words; an empty or blank command line gives an empty list and fails with -1.
    QStringList arguments = QProcess::splitCommand(commandLine_);
    if (arguments.isEmpty()) {
        lastError_ = QStringLiteral("no totals program is set");
        return -1;
    }
    const QString program = arguments.takeFirst();
    // The command text goes in as Latin-1, as one argument after the program's own arguments.
    arguments << QString::fromLatin1(command);
    QProcess process;
    process.setWorkingDirectory(workDirectory_);
    process.setProcessEnvironment(platform::childProcessEnvironment());
    // Its own group, so that ending it ends whatever it started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output and input go to the null device and errors to this process's own, so no pipe is left
    // for the child to fill.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // Start-up gets the call's time-out, but at most 30 s.
    if (!process.waitForStarted(int(std::min<qint64>(timeout_.count(), 30000)))) {
        lastError_ = QStringLiteral("%1 cannot be started: %2").arg(program, process.errorString());
        return -1;
    }
    // Waits in short steps, so that a stop request does not wait for the time-out.
    using Clock = std::chrono::steady_clock;
    // The deadline counts from the moment the program has started, so the start-up wait is not
    // part of it.
    const Clock::time_point deadline = Clock::now() + timeout_;
    bool stopped = false;
    while (process.state() != QProcess::NotRunning) {
        if (stopRequested_ && stopRequested_()) {
            stopped = true;
            break;
        }
        // Rounded up, so that with under a millisecond left there is still one 1 ms step; each
        // step is at most 100 ms, which bounds how late a stop is seen.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        process.waitForFinished(int(std::min<qint64>(left.count(), 100)));
    }
    // Reached after a stop, or when the deadline passed while the program still runs.
    if (process.state() != QProcess::NotRunning) {
        // The group is still there while its leader runs: no other process can own its id.
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        lastError_ = stopped ? QStringLiteral("%1 was stopped").arg(program)
                             : QStringLiteral("%1 did not end within %2 ms and was stopped")
                                   .arg(program)
                                   .arg(timeout_.count());
        return -2;
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        lastError_ = QStringLiteral("%1 crashed").arg(program);
        return -3;
    }
    // A non-zero code is still returned as it is, now with a message for the job.
    if (process.exitCode() != 0)
        lastError_ = QStringLiteral("%1 ended with code %2").arg(program).arg(process.exitCode());
    return process.exitCode();
}

QString labellerTotalsWorkDirectory(QString* error) {
    // The directory is made if needed and set to owner-only access on every call, also when it
    // already exists.
    const QString directory = platform::stateDir() + QStringLiteral("/fis3dw");
    if (!platform::ensureDir(directory) ||
        ::chmod(QFile::encodeName(directory).constData(), S_IRWXU) != 0) {
        if (error)
            *error = QStringLiteral("cannot make the private directory %1").arg(directory);
        return {};
    }
    return directory;
}

bool prepareLabellerTotalsDirectory(const QString& directory, const QString& ip, QString* error) {
    const QDir dir(directory);
    const qsizetype lastDot = ip.lastIndexOf(QLatin1Char('.'));
    // The network part keeps everything up to and including the last dot: for a.b.c.d the file
    // holds a.b.c. and CRLF; an address without a dot leaves only CRLF.
    const QByteArray network = ip.left(lastDot + 1).toLatin1();
    const QString totals = dir.filePath(QLatin1String(kLabellerTotalsFile));
    // The stale totals go first, so a failure here leaves the other files untouched.
    if (QFile::exists(totals) && !QFile::remove(totals)) {
        if (error)
            *error = QStringLiteral("cannot remove the old %1").arg(totals);
        return false;
    }
    using platform::writeFileSafely;
    // Written in this order and stopping at the first failure, whose message is left in error;
    // comlog is written empty.
    return writeFileSafely(dir.filePath(QStringLiteral("comlog")), {}, error) &&
           writeFileSafely(dir.filePath(QStringLiteral("commode")), kCommode, error) &&
           writeFileSafely(dir.filePath(QStringLiteral("fis3d_ip.ini")), network + "\r\n", error) &&
           writeFileSafely(dir.filePath(QStringLiteral("tcp-ip_fis.avi")), placeholderClip(),
                           error);
}

} // namespace zendra::channels

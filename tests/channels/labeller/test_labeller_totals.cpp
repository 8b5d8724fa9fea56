// Reading a labeller's totals: the "RBAA" lines of ttal.dat with their value
// range, the totals command, the private work directory, and the totals program
// run without a shell and without Zendra's secrets, with its exit code as the
// result, and a time-out or stop request that ends whatever it started.
#include "channels/labeller/labeller_totals_file.h"
#include "channels/labeller/totals_library.h"

#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace zendra::channels;
using namespace std::chrono_literals;

// Each case pairs a line with what the parser must give back, and nullopt means the line is
// refused. Fields B and L are read past and not kept. I, J and K default to zero when absent, but
// C, D and E must all be there, so "RBAA42\tB0\tC3\tD1250" without E is refused. Signs and spaces
// around a number are accepted. Letters, a decimal point, a comma, an empty PLU or any prefix
// other than RBAA are not.
TEST(LabellerTotalsFile, LinesAreReadByTheirLetters) {
    using Line = LabellerTotalsLine;
    const struct {
        const char* text;
        std::optional<Line> line;
    } cases[] = {
        {"RBAA42\tB0\tC3\tD1250\tE19990\tI1\tJ0\tK5000\tL0\r\n",
         Line{42, 3, 1250, 19990, 1, 0, 5000}},
        {"RBAA43\tB9\tC2\tD500\tE7500\tL0", Line{43, 2, 500, 7500, 0, 0, 0}},
        {"RBAA7\tC-1\tD-250\tE-900", Line{7, -1, -250, -900, 0, 0, 0}},
        {"RBAA 8 \tC 1 \tD2\tE3", Line{8, 1, 2, 3, 0, 0, 0}},
        {"RBAAxx\tB0\tC1\tD2\tE3", std::nullopt},
        {"RBAA\tC1\tD2\tE3", std::nullopt},
        {"RBAA42\tB0\tC3\tD1250", std::nullopt},
        {"RBAA42\tC3\tDx\tE1", std::nullopt},
        {"RBAA42\tC3\tD1\tE1\tK1.5", std::nullopt},
        {"RBAB42\tC3\tD1\tE1", std::nullopt},
        // Values as far as the bound of totals, and no further.
        {"RBAA9\tC1000000000000\tD-1000000000000\tE1\tK1000000000000",
         Line{9, 1000000000000, -1000000000000, 1, 0, 0, 1000000000000}},
        {"RBAA9\tC1\tD1000000000001\tE1", std::nullopt},
        {"RBAA9\tC1\tD1\tE1\tJ-1000000000001", std::nullopt},
        {"RBAA9\tC1\tD1\tE9223372036854775808", std::nullopt},
        {"RBAA9\tC1\tD1,250\tE1", std::nullopt},
    };
    // The text is streamed so that a failing case names itself in the output.
    for (const auto& c : cases)
        EXPECT_EQ(parseLabellerTotalsLine(c.text), c.line) << c.text;
}

// Lines may end in "\r\n" or "\n". Only the malformed RBAA line counts as skipped. The header and
// the empty line are passed over without raising the count, so skipped ends at 1 while both good
// lines come back in order.
TEST(LabellerTotalsFile, BrokenLinesAreSkippedAndCounted) {
    using Line = LabellerTotalsLine;
    const Line good{42, 3, 1250, 19990, 1, 0, 5000};
    // The lines are built with formatLabellerTotalsLine, so writing and reading must agree. {43,
    // 1, 2, 3} leaves the remaining fields at their defaults.
    const QByteArray file = "header\r\n" + formatLabellerTotalsLine(good) +
                            "\r\nRBAAxx\tC1\r\n\r\n" + formatLabellerTotalsLine({43, 1, 2, 3}) +
                            "\n";
    int skipped = 0;
    const auto lines = parseLabellerTotalsFile(file, &skipped);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], good);
    EXPECT_EQ(lines[1].plu, 43u);
    EXPECT_EQ(skipped, 1);
}

// The device is zero-padded to two digits, so 5 becomes "05", and a third digit is kept as it is.
// Reading back needs at least those two digits, digits only, and the trailing "RBA". A trailing
// "\r\n" is allowed.
TEST(LabellerTotalsFile, CommandCarriesTheDeviceNumberInAtLeastTwoDigits) {
    EXPECT_EQ(labellerTotalsCommand(5), "R3 01:05 TTAL.DAT RBA");
    EXPECT_EQ(labellerTotalsCommand(61), "R3 01:61 TTAL.DAT RBA");
    EXPECT_EQ(labellerTotalsCommand(123), "R3 01:123 TTAL.DAT RBA");
    EXPECT_EQ(deviceOfTotalsCommand("R3 01:05 TTAL.DAT RBA"), 5);
    EXPECT_EQ(deviceOfTotalsCommand("R3 01:123 TTAL.DAT RBA\r\n"), 123);
    for (const char* bad : {"R3 01:5 TTAL.DAT RBA", "R3 01:0x TTAL.DAT RBA", "R3 01:05 TTAL.DAT",
                            "", "R3 01: TTAL.DAT RBA"})
        EXPECT_EQ(deviceOfTotalsCommand(bad), std::nullopt) << bad;
}

// The directory must lie under the state home that the test environment provides, and it must be
// created with owner-only permissions.
TEST(LabellerTotalsLibrary, WorkDirectoryIsPrivate) {
    zendra::test::TestEnvironment environment;
    const QString directory = labellerTotalsWorkDirectory();
    ASSERT_FALSE(directory.isEmpty());
    EXPECT_TRUE(directory.startsWith(environment.stateHome()));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    // Masking with 0777 compares only the permission bits, leaving out the file-type bits of
    // st_mode.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// The command line setting is split into words with quotes honoured, so the whole python script is
// a single argument. The totals command, spaces and all, must then arrive as the one sys.argv[1].
TEST(LabellerTotalsLibrary, ProgramGetsTheCommandAsOneArgumentAndNoShell) {
    QTemporaryDir work;
    // The program writes its last argument into the work directory.
    ProgramTotalsLibrary writer(
        QStringLiteral(
            "/usr/bin/python3 -c \"import sys; open('got.txt', 'w').write(sys.argv[1])\""),
        work.path(), 10s);
    // Zero is success. On failure lastError is printed to show why.
    EXPECT_EQ(writer.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0) << writer.lastError().toStdString();
    QFile got(QDir(work.path()).filePath(QStringLiteral("got.txt")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "R3 01:05 TTAL.DAT RBA");

    // Shell syntax in the setting is only words.
    ProgramTotalsLibrary echo(QStringLiteral("/bin/echo x; touch pwned"), work.path(), 10s);
    // With no shell, ";", "touch" and "pwned" are plain arguments to echo. Echo prints them and
    // exits 0, so no file of that name may appear.
    EXPECT_EQ(echo.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0);
    EXPECT_FALSE(QFile::exists(QDir(work.path()).filePath(QStringLiteral("pwned"))));
}

// Success needs both a zero result and an empty lastError. /bin/false fails by its exit code. The
// missing path and the empty setting fail to start. "exec sleep 30" outlives the 300 ms limit, and
// exec makes the sleep itself the process that must be ended.
TEST(LabellerTotalsLibrary, ExitCodeFailureAndTimeOut) {
    QTemporaryDir work;
    const struct {
        const char* commandLine;
        bool succeeds;
    } cases[] = {{"/bin/true", true},
                 {"/bin/false", false},
                 {"/nonexistent/totals", false},
                 {"/bin/sh -c \"exec sleep 30\"", false},
                 {"", false}};
    for (const auto& c : cases) {
        // A fresh library is made for each case, so no lastError carries over from one case to the
        // next.
        ProgramTotalsLibrary library(QString::fromLatin1(c.commandLine), work.path(), 300ms);
        const int result = library.TCPIP_FIS("R3 01:05 TTAL.DAT RBA");
        EXPECT_EQ(result == 0, c.succeeds) << c.commandLine;
        EXPECT_EQ(library.lastError().isEmpty(), c.succeeds) << c.commandLine;
    }
}

TEST(LabellerTotalsLibrary, PreparedDirectoryHoldsTheFilesAndNoOldTotals) {
    QTemporaryDir work;
    const QDir dir(work.path());
    QFile old(dir.filePath(QStringLiteral("ttal.dat")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("RBAA1\tC1\tD1\tE1\r\n");
    old.close();
    ASSERT_TRUE(prepareLabellerTotalsDirectory(work.path(), QStringLiteral("127.0.1.25")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ttal.dat"))));
    QFile ini(dir.filePath(QStringLiteral("fis3d_ip.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "127.0.1.\r\n");
    // The three other files must exist in the prepared directory as well.
    for (const char* name : {"comlog", "commode", "tcp-ip_fis.avi"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(name)))) << name;
}

// Three secret names and one more ZENDRA_ setting share a single value. That value must appear
// nowhere in what the program's grandchild prints, while an unrelated variable and PATH must
// survive.
TEST(LabellerTotalsLibrary, ProgramGetsNoSecretsInItsEnvironment) {
    QTemporaryDir work;
    const char* secrets[] = {"ZENDRA_PASSWORD", "ZENDRA_NEW_PASSWORD", "PGPASSWORD"};
    for (const char* name : secrets)
        qputenv(name, "hunter2");
    qputenv("ZENDRA_TEST_OTHER_SETTING", "hunter2");
    qputenv("TOTALS_TEST_KEPT", "kept");
    // What the program's own children see.
    ProgramTotalsLibrary library(QStringLiteral("/bin/sh -c \"/bin/sh -c env > env.txt\""),
                                 work.path(), 10s);
    EXPECT_EQ(library.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0) << library.lastError().toStdString();
    // The variables are removed before any ASSERT. That way an assertion that leaves the test
    // early cannot leave them set for later tests.
    for (const char* name : secrets)
        qunsetenv(name);
    qunsetenv("ZENDRA_TEST_OTHER_SETTING");
    qunsetenv("TOTALS_TEST_KEPT");
    QFile env(QDir(work.path()).filePath(QStringLiteral("env.txt")));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    const QByteArray seen = env.readAll();
    EXPECT_FALSE(seen.contains("hunter2")) << seen.constData();
    // The newlines on both sides match the whole entry, not a longer name or value that contains
    // it.
    EXPECT_TRUE(seen.contains("\nTOTALS_TEST_KEPT=kept\n")) << seen.constData();
    EXPECT_TRUE(seen.contains("PATH=")) << seen.constData();
}

namespace {

// Whether the process is gone (or a zombie nobody has collected yet).
bool processEnded(pid_t pid) {
    // Signal 0 only tests whether the process exists. ESRCH means it is gone. Any other failure,
    // such as EPERM, means the pid is still held, so the process counts as alive.
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // If the stat file cannot be opened, the process vanished between the two checks.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter follows the name in parentheses. The name may itself contain ")" or spaces,
    // so the last ")" is found and the state is read two bytes on, past the space. "Z" marks a
    // zombie.
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) == "Z";
}

} // namespace

// There are two cases. One has a 3000 ms time-out and no stop. The other has a stop request under
// a 60 s time-out that only the stop can beat.
TEST(LabellerTotalsLibrary, AProgramEndedEarlyTakesWhatItStartedAlong) {
    // The program starts a child and waits for it. Whether its time runs out or
    // the job is told to stop, the call returns at once and the child ends too.
    const struct {
        const char* what;
        std::chrono::milliseconds timeout;
        bool stop;
    } cases[] = {{"time-out", 3000ms, false}, {"stop request", 60s, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        const QString pidFile = QDir(work.path()).filePath(QStringLiteral("child.pid"));
        std::atomic<bool> stop{false};
        // The shell puts sleep 300 in the background, writes its pid to child.pid and waits on it,
        // so the library must also end a process it did not start itself. The predicate is how the
        // stop request reaches the running call.
        ProgramTotalsLibrary library(
            QStringLiteral("/bin/sh -c \"sleep 300 & echo $! > child.pid; wait\""), work.path(),
            c.timeout, [&stop] { return stop.load(); });
        // The thread waits up to 1000 × 10 ms for the pid to be written, so in the stop case the
        // stop comes only after the child exists.
        std::thread stopper([&] {
            // One write: a file that is not empty is whole.
            for (int i = 0; i < 1000 && QFileInfo(pidFile).size() == 0; ++i)
                std::this_thread::sleep_for(10ms);
            if (c.stop)
                stop = true;
        });
        const auto began = std::chrono::steady_clock::now();
        EXPECT_NE(library.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0);
        // The stop case must return within 5 s. The time-out case must return within its 3 s plus
        // 5 s.
        EXPECT_LT(std::chrono::steady_clock::now() - began,
                  (c.stop ? std::chrono::milliseconds(0) : c.timeout) + 5s);
        stopper.join();
        EXPECT_FALSE(library.lastError().isEmpty());
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // trimmed drops the newline that echo wrote after the pid.
        const pid_t child = pid_t(file.readAll().trimmed().toInt());
        ASSERT_GT(child, 0);
        bool ended = false;
        // The loop waits up to 200 × 10 ms, two seconds, for the child to end after the call has
        // returned.
        for (int i = 0; i < 200 && !ended; ++i) {
            ended = processEnded(child);
            if (!ended)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_TRUE(ended) << "pid " << child;
        // A surviving child is killed so that a failed run leaves no 300 s sleep behind.
        if (!ended)
            ::kill(child, SIGKILL);
    }
}

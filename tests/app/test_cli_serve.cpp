// zendra-cli serve, signal and the one-shot job commands, as separate processes:
// a signal from another process makes the server upload to a simulated scale
// (status lines, end line, upload log rows), a second server is refused, job
// commands pass their request to a running server, and the exit codes of jobs.
#include "support/environment.h"

#include "platform/icmp_echo.h"
#include "platform/unique_fd.h"
#include "silent_scale.h"

#include "support/cli_runner.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using zendra::test::SilentScale;

namespace {

using Result = zendra::test::CliResult;
using zendra::test::cli;
using zendra::test::runCli;

// A process that runs until the object goes away (then SIGTERM).
class Background {
public:
    // The child inherits the test process's environment as it is when the object is built.
    Background(const QString& program, const QStringList& args) {
        process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process_.start(program, args);
    }
    ~Background() { stop(); }
    // Waits until the output (stdout or stderr) holds `text`.
    bool waitFor(const char* text, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            process_.waitForReadyRead(100);
            out_ += process_.readAllStandardOutput();
            err_ += process_.readAllStandardError();
            if (out_.contains(text) || err_.contains(text))
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
        }
        return false;
    }
    // Sends SIGTERM and waits up to 30 s. It then collects the remaining output, so out() and
    // err() hold everything the process printed.
    int stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(30000);
        }
        out_ += process_.readAllStandardOutput();
        err_ += process_.readAllStandardError();
        return process_.exitCode();
    }
    QString out() const { return QString::fromUtf8(out_); }
    QString err() const { return QString::fromUtf8(err_); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// Opens the SQLite database orvane.db in the base directory under a named connection and returns
// (Scale, UPLDObject, HResult) per row. The result is empty if the file does not open.
std::vector<std::tuple<int, int, int>> logRows(const QString& baseDir) {
    std::vector<std::tuple<int, int, int>> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "serve-log");
        db.setDatabaseName(baseDir + QStringLiteral("/orvane.db"));
        if (db.open()) {
            QSqlQuery query(db);
            // Rows in the order they were written: two rows of one second tie on time.
            query.exec("select Scale, UPLDObject, HResult from Log order by rowid");
            while (query.next())
                rows.emplace_back(query.value(0).toInt(), query.value(1).toInt(),
                                  query.value(2).toInt());
        }
    }
    // The inner scope has already destroyed the database handle and the query, which Qt requires
    // before a connection can be removed.
    QSqlDatabase::removeDatabase("serve-log");
    return rows;
}

// English texts, so that the lines can be compared with the defaults.
void useEnglishTexts(const zendra::test::TestEnvironment& environment) {
    // The folder is created before the file is opened for writing; the file is closed when it goes
    // out of scope.
    QFile file(environment.configHome() + QStringLiteral("/Kalvex/zendra.lng"));
    QDir().mkpath(environment.configHome() + QStringLiteral("/Kalvex"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("!R\n");
}

TEST(CliServe, SignalFromAnotherProcessMakesTheServerUpload) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    useEnglishTexts(environment);
    const QString department = cli({"dept", "add", "Main"});
    const QString group = cli({"group", "add", department, "Fruit"});
    const QString plu = cli({"plu", "add", group});
    cli({"plu", "set", plu, "UNITPRICE=3.5", "COMMODITY1=Pears"});
    cli({"device", "add", "--ip", "127.0.3.61", "--type", "0", "--name", "Counter"});
    cli({"device", "activate", "61"});
    cli({"bind", "10", group, "61"});
    // Only PLUs, so that the job has one status per scale.
    for (const char* kind : {"PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"})
        cli({"settings", "set", QStringLiteral("UPLDFiles/%1").arg(kind), "false"});

    // The simulated scale listens on the device's address and dumps what it receives to a JSON
    // lines file.
    Background scale(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-devsim"),
                     {"scale", "--ip", "127.0.3.61", "--num", "61", "--dump",
                      environment.root() + QStringLiteral("/scale61.jsonl")});
    ASSERT_TRUE(scale.waitFor("listening")) << scale.err().toStdString();

    Background server(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), {"serve"});
    ASSERT_TRUE(server.waitFor("requests on")) << server.err().toStdString();

    // One engine per user.
    const Result second = runCli({"serve"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains("another engine")) << second.err.toStdString();

    const Result signal = runCli({"signal", "ZENDRAStartUpload_Event"});
    EXPECT_EQ(signal.exitCode, 0) << signal.err.toStdString();
    ASSERT_TRUE(server.waitFor("datacom sucessfully completed!")) << server.out().toStdString();

    const QStringList lines = server.out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four lines: the loading line, the device's line, the summary (one record sent, for the
    // single PLU) and the end line.
    ASSERT_EQ(lines.size(), 4) << server.out().toStdString();
    // Every line carries the time it was printed.
    for (const QString& line : lines)
        EXPECT_TRUE(line.at(0).isDigit() && line.mid(10, 1) == QLatin1String("T"))
            << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Loading: !plu list")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" : device #61 : plu list : datacom completed!")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(
        QStringLiteral("Devices loaded: 1, failed: 0, records sent: 1, skipped as unchanged: 0")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("  : datacom sucessfully completed!")));

    // A job command passes its request to the server and says so.
    const Result upload = runCli({"upload"});
    EXPECT_EQ(upload.exitCode, 0);
    EXPECT_TRUE(upload.out.contains("was passed to it")) << upload.out.toStdString();
    ASSERT_TRUE(server.waitFor("device #61 : plu list : datacom completed!\n")); // flushed
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Terminating the server must give exit code 0 and a "stopped" line on stderr.
    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(server.err().contains("stopped")) << server.err().toStdString();

    const QString baseDir = cli({"settings", "get", "Communication/BASEDIR"});
    const auto rows = logRows(baseDir);
    ASSERT_GE(rows.size(), 2u);
    // The device's row comes first, then the end-of-job row with scale 0.
    EXPECT_EQ(rows[0], std::make_tuple(61, 0, 0));
    EXPECT_EQ(rows[1], std::make_tuple(0, 15, 11)); // end-of-job row: successful upload
    // The day's upload is recorded for the scheduled upload.
    EXPECT_EQ(cli({"settings", "get", "Communication/TodayUploading"}), QStringLiteral("true"));
}

// The silent scale accepts the connection and holds it, which keeps the first job running while
// the other requests arrive.
TEST(CliServe, ARequestTheBusyEngineDropsIsReportedAsFailed) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    useEnglishTexts(environment);
    const QString group = cli({"group", "add", cli({"dept", "add", "Main"}), "Fruit"});
    cli({"plu", "add", group});
    cli({"device", "add", "--ip", "127.0.3.64", "--type", "0", "--name", "Counter"});
    cli({"device", "activate", "64"});
    cli({"bind", "10", group, "64"});
    for (const char* kind : {"PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"})
        cli({"settings", "set", QStringLiteral("UPLDFiles/%1").arg(kind), "false"});
    SilentScale scale("127.0.3.64", 2064);
    ASSERT_TRUE(scale.listening());

    Background server(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), {"serve"});
    ASSERT_TRUE(server.waitFor("requests on")) << server.err().toStdString();
    const Result started = runCli({"signal", "ZENDRAStartUpload_Event"});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    // From here on the server is busy, so every request below must be dropped.
    ASSERT_TRUE(scale.waitForJob());

    const struct {
        QStringList args;
        const char* says;
    } cases[] = {{{"upload"}, "busy with another job; ZENDRAStartUpload_Event was dropped"},
                 {{"report"}, "busy with another job; ZENDRADownLoadReport_Event was dropped"},
                 {{"signal", "ZENDRAStartImport_Event"},
                  "busy with another job; ZENDRAStartImport_Event was dropped"}};
    // A dropped request exits with 1 and explains itself on stderr, never claiming on stdout that
    // it was passed on.
    for (const auto& c : cases) {
        const Result dropped = runCli(c.args);
        EXPECT_EQ(dropped.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(dropped.err.contains(QString::fromUtf8(c.says))) << dropped.err.toStdString();
        EXPECT_FALSE(dropped.out.contains("was passed")) << dropped.out.toStdString();
    }

    // Once released, the held job ends as failed, and the dropped import must not run after it.
    scale.release();
    ASSERT_TRUE(server.waitFor(" : datacom failed!")) << server.out().toStdString();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_FALSE(server.out().contains("Import")) << "the dropped import never ran";
}

// Termination must end the server well within the 30 s suspension: less than 10 s, with the usual
// stop message.
TEST(CliServe, TerminationStopsASuspendedLabellerJob) {
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before the labeller needs an ICMP datagram or raw socket";
    zendra::test::TestEnvironment environment;
    useEnglishTexts(environment);
    const QString group = cli({"group", "add", cli({"dept", "add", "Main"}), "Fruit"});
    cli({"plu", "set", cli({"plu", "add", group}), "UPLDMKR=true"});
    // Nobody listens there: every session fails and the job suspends for 30 s,
    // up to a hundred times.
    cli({"device", "add", "--ip", "127.0.9.63", "--type", "4", "--name", "Line"});
    cli({"device", "activate", "63"});
    cli({"bind", "10", group, "63"});
    for (const char* kind : {"PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"})
        cli({"settings", "set", QStringLiteral("UPLDFiles/%1").arg(kind), "false"});

    Background server(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), {"serve"});
    ASSERT_TRUE(server.waitFor("requests on")) << server.err().toStdString();
    ASSERT_EQ(runCli({"signal", "ZENDRAStartUpload_Event"}).exitCode, 0);
    ASSERT_TRUE(server.waitFor("suspended for 30 sec")) << server.out().toStdString();

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(server.stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10))
        << server.err().toStdString();
    EXPECT_TRUE(server.err().contains("zendra-cli: stopped")) << server.err().toStdString();
}

// Exit codes: 0 for a job that succeeds, 1 for a failed job or a missing target, 2 for bad usage.
TEST(CliJobs, OneShotJobsAndTheirExitCodes) {
    zendra::test::TestEnvironment environment;
    useEnglishTexts(environment);

    // No device active: the job still runs and ends without errors.
    const Result passwords = runCli({"send-passwords"});
    EXPECT_EQ(passwords.exitCode, 0) << passwords.err.toStdString();
    // The output is compared whole, so this end line is the only thing printed.
    EXPECT_EQ(passwords.out, QStringLiteral(": datacom sucessfully completed!")); // trimmed

    // A device that does not answer fails the job.
    cli({"device", "add", "--ip", "127.0.0.62", "--type", "0", "--name", "Silent"});
    cli({"device", "activate", "62"});
    const Result failed = runCli({"send-passwords"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.endsWith(QStringLiteral(" : datacom failed!")))
        << failed.out.toStdString();

    // Usage errors give 2. A well-formed request with nothing to act on gives 1: device 99 does
    // not exist, and no server is running to take the signal.
    const std::pair<QStringList, int> usage[] = {
        {{"clear-plu"}, 2},
        {{"clear-plu", "--device", "x"}, 2},
        {{"clear-plu", "--device", "99"}, 1}, // no such device
        {{"upload", "now"}, 2},
        {{"signal"}, 2},
        {{"signal", "ZENDRAStartEverything_Event"}, 2},
        {{"signal", "ZENDRAStartUpload_Event"}, 1}, // nobody is serving
    };
    for (const auto& [args, code] : usage)
        EXPECT_EQ(runCli(args).exitCode, code) << args.join(' ').toStdString();

    // Clearing a packer's PLU file is not a scale job: nothing is done.
    cli({"device", "add", "--ip", "127.0.0.63", "--type", "3", "--name", "Packer"});
    const Result packer = runCli({"clear-plu", "--device", "63"});
    EXPECT_EQ(packer.exitCode, 1);
    EXPECT_TRUE(packer.err.contains("nothing was done")) << packer.err.toStdString();
}

} // namespace

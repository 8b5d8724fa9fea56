// Ending the desktop program from outside: SIGTERM and SIGINT become an event
// of the GUI thread (and the previous handlers come back afterwards), and the
// program itself, sent either signal, ends in order with exit code 0.
#include "ui/ui_fixture.h"

#include "ui/main/termination_signals.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace zendra::ui;

namespace zendra::test {
namespace {

volatile std::sig_atomic_t previousHandlerCalls = 0;
extern "C" void countingHandler(int) {
    previousHandlerCalls = previousHandlerCalls + 1;
}

TEST(TerminationSignals, EitherSignalIsAnEventAndThePreviousHandlersReturn) {
    struct sigaction counting {};
    counting.sa_handler = countingHandler;
    sigemptyset(&counting.sa_mask);
    struct sigaction savedTerm {
    }, savedInt{};
    ::sigaction(SIGTERM, &counting, &savedTerm);
    ::sigaction(SIGINT, &counting, &savedInt);
    {
        TerminationSignals termination;
        ASSERT_TRUE(termination.installed());
        QSignalSpy spy(&termination, &TerminationSignals::requested);
        for (const int signalNumber : {SIGTERM, SIGINT}) {
            ::raise(signalNumber);
            ASSERT_TRUE(spy.wait(5000)) << signalNumber;
            EXPECT_EQ(spy.takeFirst().at(0).toInt(), signalNumber);
        }
        EXPECT_EQ(previousHandlerCalls, 0);
    }
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(previousHandlerCalls, 2);
    ::sigaction(SIGTERM, &savedTerm, nullptr);
    ::sigaction(SIGINT, &savedInt, nullptr);
}

// True once the process handles SIGTERM itself (its caught-signal mask).
bool catchesSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (quint64(1) << (SIGTERM - 1)));
        }
    }
    return false;
}

class ProgramTerminationTest : public UiTest {};

TEST_P(ProgramTerminationTest, ProgramEndsInOrderOnEitherSignal) {
    // Server mode: the program logs in by itself and shows the main window.
    catalogue::Settings settings;
    settings.load();
    settings.ServerOptions.AutoLogon = true;
    ASSERT_TRUE(settings.SaveServerOptions());
    settings.Communication.DatabaseURL = scratch().url();
    ASSERT_TRUE(settings.SaveCommunication());

    for (const int signalNumber : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return program.state() != QProcess::Running || catchesSigterm(program.processId());
            },
            30000));
        ASSERT_EQ(program.state(), QProcess::Running)
            << program.readAllStandardError().toStdString();
        // Most runs reach the main window first; the result must not depend on it.
        QThread::msleep(1500);
        ::kill(pid_t(program.processId()), signalNumber);
        ASSERT_TRUE(program.waitForFinished(30000)) << "still running after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    }
}

ZENDRA_ON_BOTH_ENGINES(ProgramTerminationTest);

} // namespace
} // namespace zendra::test

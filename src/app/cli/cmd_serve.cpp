// zendra-cli serve: the headless server. Opens the data module, logs in as the
// service account, starts the engine with its timers, takes requests from other
// processes of this user and prints every notification line with a timestamp,
// until SIGTERM or SIGINT; then it lets the running job finish and ends.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "app/cli/engine_runtime.h"
#include "core/engine_request_server.h"
#include "platform/request_socket.h"
#include "platform/unique_fd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zendra::cli {
namespace {

// The write end of the pipe that turns a stop signal into an event; the handler
// may only use async-signal-safe calls.
volatile std::sig_atomic_t stopPipeWriteEnd = -1;

extern "C" void onStopSignal(int) {
    const char byte = 1;
    if (stopPipeWriteEnd >= 0) [[maybe_unused]]
        const ssize_t n = ::write(stopPipeWriteEnd, &byte, 1);
}

// Installs the stop signals for its lifetime and quits the event loop on one.
class StopSignals {
public:
    StopSignals() {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        read_.reset(fds[0]);
        write_.reset(fds[1]);
        stopPipeWriteEnd = fds[1];
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &oldTerm_);
        ::sigaction(SIGINT, &action, &oldInt_);
        notifier_ = std::make_unique<QSocketNotifier>(read_.get(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                         [] { QCoreApplication::quit(); });
    }
    ~StopSignals() {
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::sigaction(SIGINT, &oldInt_, nullptr);
        stopPipeWriteEnd = -1;
    }
    bool ok() const { return notifier_ != nullptr; }

private:
    platform::UniqueFd read_;
    platform::UniqueFd write_;
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

} // namespace

int runServeCommand(CliContext& context, const QStringList& args) {
    if (!args.isEmpty())
        return context.usageError(QStringLiteral("serve takes no arguments"));
    if (platform::requestServerRunning()) {
        context.err << "zendra-cli: another engine of this user is already running; "
                       "stop it first\n";
        context.err.flush();
        return kExitFailure;
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        StopSignals stop;
        if (!stop.ok())
            return command.fail(QStringLiteral("the stop signals cannot be handled"));
        EngineRunOptions options;
        options.startTimers = true;
        options.timestampLines = true;
        EngineRuntime runtime(command, options);
        QString error;
        const std::unique_ptr<platform::RequestServer> requests =
            core::listenForEngineRequests(runtime.engine(), &error);
        if (!requests)
            return command.fail(error);
        runtime.engine().start();
        context.err << "zendra-cli: serving as " << command.dm.currentUser().name
                    << "; requests on " << requests->socketPath() << "\n";
        context.err.flush();

        QCoreApplication::exec();

        context.err << "zendra-cli: stopping; a running job is finished first\n";
        context.err.flush();
        runtime.engine().RequestTerminate();
        // The import may need the data module's thread (backup copy): keep
        // serving its events until the engine has ended.
        while (!runtime.engine().terminated()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        runtime.engine().waitForEnd();
        runtime.finishNotifications();
        command.printErrors();
        context.err << "zendra-cli: stopped\n";
        context.err.flush();
        return kExitOk;
    });
}

} // namespace zendra::cli

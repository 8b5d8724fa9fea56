// zendra-cli serve: the headless server. Opens the data module, logs in as the
// service account, starts the engine with its timers, takes requests from other
// processes of this user and, with --http, over the HTTP API, and prints every
// notification line with a timestamp, until SIGTERM or SIGINT; then it stops the
// running job and ends.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "app/cli/engine_runtime.h"
#include "app/cli/serve_http.h"
#include "app/cli/stop_signals.h"
#include "core/engine_request_server.h"
#include "platform/request_socket.h"

#include <QCoreApplication>
#include <QThread>

namespace zendra::cli {

int runServeCommand(CliContext& context, const QStringList& arguments) {
    QStringList args = arguments;
    HttpServeOptions http;
    QString optionError;
    if (!takeHttpOptions(args, &http, &optionError))
        return context.usageError(optionError);
    if (!args.isEmpty())
        return context.usageError(
            QStringLiteral("serve takes only --http ADDRESS:PORT and --http-plain"));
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
        HttpApiRun api(command, runtime);
        if (!api.start(http, &error))
            return command.fail(error);
        runtime.engine().start();
        context.err << "zendra-cli: serving as " << command.dm.currentUser().name
                    << "; requests on " << requests->socketPath() << "\n";
        context.err.flush();

        QCoreApplication::exec();

        context.err << "zendra-cli: stopping; a running job is told to stop\n";
        context.err.flush();
        // A job may otherwise keep the engine for long (a suspended labeller job
        // restarts for over an hour), beyond any service manager's patience.
        runtime.engine().RequestTerminateStoppingJobs();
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

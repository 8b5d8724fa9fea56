// zendra-cli signal NAME: raises one engine request in the running engine of
// this user (the GUI or `zendra-cli serve`).
#include "app/cli/commands.h"
#include "core/engine_requests.h"
#include "platform/request_socket.h"

namespace zendra::cli {

// Only a name that the engine knows, or the stop-job request, is sent, and only SendResult::Sent
// gives kExitOk. Every other outcome prints a reason and exits with kExitFailure.
int runSignalCommand(CliContext& context, const QStringList& args) {
    // With no name or with more than one, the usage error lists every entry of kEngineRequestNames
    // on its own indented line, with the stop-job request last and marked.
    if (args.size() != 1) {
        QString names;
        for (std::string_view name : core::kEngineRequestNames)
            names +=
                QStringLiteral("\n  ") + QString::fromLatin1(name.data(), qsizetype(name.size()));
        names += QStringLiteral("\n  ") +
                 QString::fromLatin1(core::kStopJobRequestName.data(),
                                     qsizetype(core::kStopJobRequestName.size())) +
                 QStringLiteral(" (stops the running job)");
        return context.usageError(QStringLiteral("usage: signal NAME, one of:") + names);
    }
    const QString name = args.first();
    // A name passes if engineRequestFromName accepts it or it equals kStopJobRequestName exactly,
    // so an unknown name never reaches the socket.
    if (!core::engineRequestFromName(name.toStdString()) &&
        name.toStdString() != core::kStopJobRequestName)
        return context.usageError(QStringLiteral("unknown request '%1'").arg(name));
    QString detail;
    switch (platform::sendRequest(name, &detail)) {
    case platform::SendResult::Sent:
        context.out << "zendra-cli: " << name << " sent to the engine\n";
        context.out.flush();
        return kExitOk;
    // Busy means another job holds the engine and this request is reported as dropped, so the run
    // counts as failed.
    case platform::SendResult::Busy:
        context.err << "zendra-cli: the engine is busy with another job; " << name
                    << " was dropped\n";
        break;
    case platform::SendResult::NoServer:
        context.err << "zendra-cli: no engine is running for this user\n";
        break;
    case platform::SendResult::Rejected:
        context.err << "zendra-cli: the engine refused " << name << ": " << detail << "\n";
        break;
    case platform::SendResult::Failed:
        context.err << "zendra-cli: " << name << " could not be sent: " << detail << "\n";
        break;
    }
    // The failing cases break out of the switch to this point so that stderr is flushed once for
    // all of them.
    context.err.flush();
    return kExitFailure;
}

} // namespace zendra::cli

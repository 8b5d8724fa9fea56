// Data-module session of one zendra-cli command; see cli_session.h.
#include "app/cli/cli_session.h"

#include "app/cli/secret_input.h"

namespace zendra::cli {

// Members are built in declaration order, so texts_ and errors_ exist before open() hands them to
// the data module, and dm_ is destroyed before them.
CliSession::CliSession(CliContext& context)
    : context_(context), texts_(localisation::provideLanguageFile()) {}

CliSession::~CliSession() = default;

bool CliSession::open() {
    catalogue::TDM1Options options;
    options.databaseUrl = context_.databaseUrl;
    // Creating the data module opens and checks the database; what goes wrong is collected in
    // errors_, which fail() prints after its own message.
    dm_ = std::make_unique<catalogue::TDM1>(texts_, errors_, options);
    if (dm_->connected())
        return true;
    fail(QStringLiteral("cannot open the database"));
    return false;
}

bool CliSession::logIn() {
    // An empty --login means server mode, which logs in as the service account and needs no
    // password.
    const bool serverMode = context_.login.isEmpty();
    if (!serverMode && !context_.password) {
        // The password is stored back in the context, so it is asked for at most once per run.
        context_.password = secretFromEnvironmentOrTerminal(
            kPasswordVariable, context_.err,
            QStringLiteral("Password for %1: ").arg(context_.login));
        if (!context_.password) {
            fail(QStringLiteral("no password for %1: give --password-file FILE, set %2 or run "
                                "on a terminal")
                     .arg(context_.login, QLatin1String(kPasswordVariable)));
            return false;
        }
    }
    const bool ok =
        serverMode ? dm_->LogInServerMode() : dm_->LogIn(context_.login, *context_.password);
    if (ok)
        return true;
    // Server mode and user login read different entries, 11 and 9, of the splash section, both
    // with the same English fallback.
    const QString refused = serverMode
                                ? texts_.GetText(QStringLiteral("splash"), 11,
                                                 QStringLiteral("Invalid login or password"))
                                : texts_.GetText(QStringLiteral("splash"), 9,
                                                 QStringLiteral("Invalid login or password"));
    fail(refused);
    return false;
}

int CliSession::fail(const QString& message) {
    // An empty message prints nothing of its own, leaving only the collected reports to explain
    // the failure.
    if (!message.isEmpty())
        context_.err << "zendra-cli: " << message << "\n";
    printReports();
    return kExitFailure;
}

void CliSession::printReports() {
    for (const platform::ErrorReport& report : errors_.reports()) {
        context_.err << report.summary.trimmed() << "\n";
        for (const QString& line : report.details.split(QLatin1Char('\n')))
            context_.err << "  " << line << "\n";
    }
    // Clearing makes each report print once, even when fail() and runInSession both print reports.
    errors_.clear();
    context_.err.flush();
}

int runInSession(CliContext& context, const std::function<int(CliSession&)>& body) {
    CliSession session(context);
    // open() must come first because logIn() uses the data module it creates; either failure has
    // already printed its message.
    if (!session.open() || !session.logIn())
        return kExitFailure;
    const int result = body(session);
    // Reports left by the body are printed whatever it returned, and stdout is flushed before its
    // exit code is passed on.
    session.printReports();
    context.out.flush();
    return result;
}

} // namespace zendra::cli

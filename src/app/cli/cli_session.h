// One zendra-cli command's session with the data module: creates TDM1 (the
// start-up check included) on the run's database, logs in as the user of
// --login/--password or, without them, as the service account (server mode), and
// prints every error report with its summary and details. A database that cannot
// be opened or a refused login ends the command with kExitFailure.
//
// Threads: the main thread only.
#pragma once

#include "app/cli/cli_context.h"
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"

#include <functional>
#include <memory>

namespace zendra::cli {

// The environment variable that may hold the --login user's password.
inline constexpr char kPasswordVariable[] = "ZENDRA_PASSWORD";

class CliSession {
public:
    explicit CliSession(CliContext& context);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Creates the data module; false (reports printed) when the database failed.
    bool open();
    // Logs in as --login with its password (--password, --password-file, else
    // ZENDRA_PASSWORD or a prompt on the terminal), else as the service
    // account; false (message printed) when refused.
    bool logIn();
    // Prints "zendra-cli: <message>" unless the message is empty, then the pending
    // reports; returns kExitFailure.
    int fail(const QString& message = QString());
    // Prints and forgets the collected error reports (summary, then details).
    void printReports();

    CliContext& context() { return context_; }
    catalogue::TDM1& dm() { return *dm_; }
    const localisation::TLanguageConvertor& texts() const { return texts_; }
    platform::CollectingErrorSink& errors() { return errors_; }

private:
    CliContext& context_;
    localisation::TLanguageConvertor texts_;
    platform::CollectingErrorSink errors_;
    std::unique_ptr<catalogue::TDM1> dm_;
};

// open() + logIn(), then the body; prints what the data module reported.
// Exit code of the body, or kExitFailure when the database or login failed.
int runInSession(CliContext& context, const std::function<int(CliSession&)>& body);

} // namespace zendra::cli

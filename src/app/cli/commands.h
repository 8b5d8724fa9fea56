// Entry points of the command groups of zendra-cli.
#pragma once

#include "app/cli/cli_context.h"

namespace zendra::cli {

// Declarations are added here as command groups are built; main.cpp lists them.

int runLangCommand(CliContext& context, const QStringList& args);
// Each group returns the process exit code: kExitOk, kExitFailure, or the code of
// context.usageError, as the settings, signal, token and user groups do.
int runSettingsCommand(CliContext& context, const QStringList& args);
int runDbCommand(CliContext& context, const QStringList& args);
int runUserCommand(CliContext& context, const QStringList& args);
int runDeptCommand(CliContext& context, const QStringList& args);
int runGroupCommand(CliContext& context, const QStringList& args);
int runPluCommand(CliContext& context, const QStringList& args);
int runDeviceCommand(CliContext& context, const QStringList& args);
int runBindCommand(CliContext& context, const QStringList& args);
int runUnbindCommand(CliContext& context, const QStringList& args);
int runLogoCommand(CliContext& context, const QStringList& args);
int runPictureCommand(CliContext& context, const QStringList& args);
int runLabelformatCommand(CliContext& context, const QStringList& args);
int runSalesCommand(CliContext& context, const QStringList& args);
// Keeps an engine running; signal delivers its requests to this engine or to the GUI's.
int runServeCommand(CliContext& context, const QStringList& args);
// Manages HTTP API bearer tokens and needs an administrator's login.
int runTokenCommand(CliContext& context, const QStringList& args);
// Sends one named engine request over the per-user request socket and reports whether it was sent,
// dropped or refused.
int runSignalCommand(CliContext& context, const QStringList& args);
int runUploadCommand(CliContext& context, const QStringList& args);
int runReportCommand(CliContext& context, const QStringList& args);
int runTransReportCommand(CliContext& context, const QStringList& args);
int runImportCommand(CliContext& context, const QStringList& args);
int runClearPluCommand(CliContext& context, const QStringList& args);
int runSendPasswordsCommand(CliContext& context, const QStringList& args);
// Declared with the same signature as every other group, so that main.cpp can dispatch to any of
// them alike.
int runBranchCommand(CliContext& context, const QStringList& args);
int runMonitorCommand(CliContext& context, const QStringList& args);
int runReportPrintCommand(CliContext& context, const QStringList& args);

} // namespace zendra::cli

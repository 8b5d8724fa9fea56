// Entry points of the command groups of zendra-cli.
#pragma once

#include "app/cli/cli_context.h"

namespace zendra::cli {

// Declarations are added here as command groups are built; main.cpp lists them.

int runLangCommand(CliContext& context, const QStringList& args);
int runSettingsCommand(CliContext& context, const QStringList& args);

} // namespace zendra::cli

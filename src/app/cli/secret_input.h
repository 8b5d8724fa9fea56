// Passwords for zendra-cli without putting them on the command line, where every
// local user can read them in the process list: from a file that only its owner
// can read, from the environment, or typed at the terminal without echo.
//
// Threads: the main thread only.
#pragma once

#include <QString>
#include <QTextStream>
#include <optional>

namespace zendra::cli {

// The first line of `path` (without its line end). Refused, with the reason
// in *error, unless it is a regular file of this user that nobody else may
// read or write.
std::optional<QString> readSecretFile(const QString& path, QString* error);

// The value of an environment variable; nullopt when it is not set.
std::optional<QString> secretFromEnvironment(const char* name);

// True when standard input is a terminal, so that a prompt can be answered.
bool standardInputIsTerminal();

// Writes `prompt` to `out` and reads one line from the terminal on standard
// input with echo off (restored afterwards); nullopt at the end of input.
std::optional<QString> promptSecret(QTextStream& out, const QString& prompt);

// The variable's value when it is set, else the answer to the prompt when
// standard input is a terminal; nullopt when there is neither.
std::optional<QString> secretFromEnvironmentOrTerminal(const char* variable, QTextStream& out,
                                                       const QString& prompt);

} // namespace zendra::cli

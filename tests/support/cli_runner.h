// Runs the built zendra-cli as a separate process in the test's environment
// (private XDG directories).
#pragma once

#include <QString>
#include <QStringList>

namespace zendra::test {

struct CliResult {
    int exitCode = -1;
    QString out; // standard output, trimmed
    QString err;
};

CliResult runCli(const QStringList& args);
// Runs a command that must succeed (a test failure otherwise) and returns its output.
QString cli(const QStringList& args);

} // namespace zendra::test

// zendra-cli as a child process of a test.
#include "support/cli_runner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace zendra::test {

CliResult runCli(const QStringList& args) {
    QProcess process;
    // The child gets this process's environment as it is at call time, so XDG variables set by a
    // TestEnvironment and ZENDRA_SQL_TRACE set by traced() reach zendra-cli.
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), args);
    // A child still running after 120 s records a failure, but the exit code and output read so
    // far are still returned.
    EXPECT_TRUE(process.waitForFinished(120000)) << args.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

QString cli(const QStringList& args) {
    const CliResult result = runCli(args);
    EXPECT_EQ(result.exitCode, 0) << args.join(' ').toStdString() << ": "
                                  << result.err.toStdString();
    return result.out;
}

} // namespace zendra::test

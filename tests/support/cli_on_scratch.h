// zendra-cli runs on the scratch database of a DatabaseTest: on PostgreSQL the
// database is named with --database, on SQLite the private settings point at it.
// `traced` runs a command with the round-trip counter on (ZENDRA_SQL_TRACE=1).
#pragma once

#include "support/cli_runner.h"
#include "support/database_fixture.h"

namespace zendra::test {

class CliOnScratchTest : public DatabaseTest {
protected:
    QStringList withDatabase(const QStringList& args) {
        if (engine() == catalogue::Engine::PostgreSQL)
            return QStringList{QStringLiteral("--database"), scratch().url()} + args;
        return args;
    }
    CliResult traced(const QStringList& args) {
        qputenv("ZENDRA_SQL_TRACE", "1");
        const CliResult result = runCli(withDatabase(args));
        qunsetenv("ZENDRA_SQL_TRACE");
        return result;
    }
};

} // namespace zendra::test

// zendra-cli db: start-up check, backup copy, maintenance run and moving the
// database to another folder.
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"

#include <QDir>
#include <QFileInfo>

namespace zendra::cli {
namespace {

// The common refusal for backup, maintain and move; it always returns the session's failure code.
int requireAdministrator(CliSession& session) {
    return session.fail(
        QStringLiteral("this command needs an administrator's --login and --password"));
}

// Prints each start-up action recorded for this session, then one status line. The wording only
// tells whether any action was recorded, and check always exits 0.
int check(CliSession& session) {
    for (const QString& action : session.dm().startupActions())
        session.context().out << action << "\n";
    const QString where = session.dm().database().location().describe();
    if (session.dm().startupActions().isEmpty())
        session.context().out << "database is up to date: " << where << "\n";
    else
        session.context().out << "database ready: " << where << "\n";
    return kExitOk;
}

int backup(CliSession& session) {
    // backup, maintain and move each test the session's current user first, so nothing is touched
    // for a non-administrator.
    if (!session.dm().currentUser().administrator)
        return requireAdministrator(session);
    if (!session.dm().BackupDatabase())
        return session.fail(QStringLiteral("the backup copy failed"));
    // The reported destination depends on the engine: SQLite names the backup directory, and any
    // other engine names the fixed backup schema.
    if (session.dm().database().engine() == catalogue::Engine::SQLite)
        session.context().out << "backup copy written to " << session.dm().backupDirectory()
                              << "\n";
    else
        session.context().out << "backup copy written to schema orvane_backup\n";
    return kExitOk;
}

int maintain(CliSession& session) {
    if (!session.dm().currentUser().administrator)
        return requireAdministrator(session);
    if (!session.dm().MaintainDatabase())
        return session.fail(QStringLiteral("the maintenance run failed"));
    session.context().out << "indexes rebuilt and tables compacted\n";
    return kExitOk;
}

int move(CliSession& session, const QString& directory) {
    if (!session.dm().currentUser().administrator)
        return requireAdministrator(session);
    // Only an SQLite database has a folder; any other engine is refused before MoveDatabase is
    // called.
    if (session.dm().database().engine() != catalogue::Engine::SQLite)
        return session.fail(
            QStringLiteral("the database is a PostgreSQL database; it has no folder to move"));
    // A relative DIR is resolved against the working directory. For example, "data" given from
    // /tmp becomes /tmp/data, and that absolute path is both passed and printed.
    const QString target = QFileInfo(directory).absoluteFilePath();
    if (!session.dm().MoveDatabase(target))
        return session.fail(QStringLiteral("the database was not moved"));
    // As in check, the start-up actions are listed again before the new location is printed.
    for (const QString& action : session.dm().startupActions())
        session.context().out << action << "\n";
    session.context().out << "database now in " << target << "\n";
    return kExitOk;
}

} // namespace

int runDbCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(
            QStringLiteral("db needs a command: check, backup, maintain, move DIR"));
    const QString command = args.first();
    // The count includes the command word itself: "db move DIR" has 2 entries, and the other
    // commands have exactly 1.
    const qsizetype expected = command == QLatin1String("move") ? 2 : 1;
    // Unknown commands are rejected before the count check, so the message names the wrong command
    // rather than a usage.
    if (command != QLatin1String("check") && command != QLatin1String("backup") &&
        command != QLatin1String("maintain") && command != QLatin1String("move"))
        return context.usageError(QStringLiteral("unknown db command '%1'").arg(command));
    if (args.size() != expected)
        return context.usageError(command == QLatin1String("move")
                                      ? QStringLiteral("usage: db move DIR")
                                      : QStringLiteral("db %1 takes no arguments").arg(command));
    // The session is opened only after validation. Anything that is not check, backup or maintain
    // can only be move at this point.
    return runInSession(context, [&](CliSession& session) {
        if (command == QLatin1String("check"))
            return check(session);
        if (command == QLatin1String("backup"))
            return backup(session);
        if (command == QLatin1String("maintain"))
            return maintain(session);
        return move(session, args.at(1));
    });
}

} // namespace zendra::cli

// zendra-cli branch: the branches that receive branch export files.
//   branch add NAME DIR        a new enabled branch; prints its ID
//   branch list                ID, on/off, name and export directory per line
//   branch enable|disable ID   switch a branch on or off
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "catalogue/import/branch_table.h"

namespace zendra::cli {

// The argument count of each action is checked before the catalogue is opened, so a malformed call
// never reaches the database. The catalogue step then dispatches on the same action again.
int runBranchCommand(CliContext& context, const QStringList& args) {
    const QString action = args.value(0);
    if (action == QLatin1String("add")) {
        // add takes exactly NAME and DIR. A name made only of spaces is refused, and the directory
        // is not checked here.
        if (args.size() != 3 || args[1].trimmed().isEmpty())
            return context.usageError(QStringLiteral("usage: branch add NAME DIR"));
    } else if (action == QLatin1String("list")) {
        if (args.size() != 1)
            return context.usageError(QStringLiteral("usage: branch list"));
    } else if (action == QLatin1String("enable") || action == QLatin1String("disable")) {
        // The ID is validated here, which is why the catalogue step can dereference the same parse
        // without checking it again.
        if (args.size() != 2 || !parseNumber(args[1], 1, 2147483647))
            return context.usageError(QStringLiteral("usage: branch %1 ID").arg(action));
    } else {
        return context.usageError(QStringLiteral("branch: expected add, list, enable or disable"));
    }

    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const catalogue::import::BranchTable table(command.ops.context);
        if (action == QLatin1String("add")) {
            const int id = table.add(args[1], args[2]);
            // table.add signals failure with an ID of 0.
            if (id == 0)
                return command.fail(QStringLiteral("the branch could not be added"));
            // Only the new ID is printed, so a script can capture it directly.
            command.line(QString::number(id));
            return kExitOk;
        }
        if (action == QLatin1String("list")) {
            const auto rows = table.list();
            if (!rows)
                return command.fail(QStringLiteral("the branches could not be read"));
            // One tab-separated line per branch. An empty table prints nothing and still exits 0.
            for (const auto& row : *rows)
                command.line(
                    QStringLiteral("%1\t%2\t%3\t%4")
                        .arg(row.id)
                        .arg(row.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                        .arg(row.name, row.exportDirectory));
            return kExitOk;
        }
        // Only enable and disable reach this point. The text already passed this exact range check
        // before the catalogue was opened.
        const int id = static_cast<int>(*parseNumber(args[1], 1, 2147483647));
        // A false result from setEnabled is reported as an unknown branch ID.
        if (!table.setEnabled(id, action == QLatin1String("enable")))
            return command.fail(QStringLiteral("no branch %1").arg(id));
        return kExitOk;
    });
}

} // namespace zendra::cli

// zendra-cli group: adds groups of PLUs to a department.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

#include <limits>

namespace zendra::cli {

// Expects "add DEPT NAME". DEPT must parse as 1 up to the largest qint32, and NAME must have 1 to
// kNameLength characters with a non-space one. All of this is checked before the catalogue is
// opened.
int runGroupCommand(CliContext& context, const QStringList& args) {
    if (args.size() != 3 || args.at(0) != QLatin1String("add"))
        return context.usageError(QStringLiteral("usage: group add DEPT NAME"));
    const auto department = parseNumber(args.at(1), 1, std::numeric_limits<qint32>::max());
    if (!department)
        return context.usageError(
            QStringLiteral("'%1' is not a department number").arg(args.at(1)));
    const QString name = args.at(2);
    if (name.trimmed().isEmpty() || name.size() > catalogue::CatalogueRecords::kNameLength)
        return context.usageError(QStringLiteral("a group name has 1 to %1 characters")
                                      .arg(catalogue::CatalogueRecords::kNameLength));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // An unknown department gets its own message here instead of a bare AddGroup failure.
        // AddGroup returns 0 when nothing was added; otherwise the new code is printed alone on a
        // line.
        if (!command.ops.lookups.DepartmentExists(int(*department)))
            return command.fail(QStringLiteral("department %1 does not exist").arg(*department));
        const int code = command.ops.records.AddGroup(int(*department), name);
        if (code == 0)
            return command.fail(QStringLiteral("the group was not added"));
        command.line(QString::number(code));
        return kExitOk;
    });
}

} // namespace zendra::cli

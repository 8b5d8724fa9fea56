// zendra-cli dept: adds departments to the catalogue.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

namespace zendra::cli {

// Takes exactly "add NAME", and the name must have a non-space character and at most kNameLength
// characters, all checked before the catalogue opens. AddDepartment returns 0 on failure;
// otherwise its code is printed alone on a line.
int runDeptCommand(CliContext& context, const QStringList& args) {
    if (args.size() != 2 || args.at(0) != QLatin1String("add"))
        return context.usageError(QStringLiteral("usage: dept add NAME"));
    const QString name = args.at(1);
    if (name.trimmed().isEmpty() || name.size() > catalogue::CatalogueRecords::kNameLength)
        return context.usageError(QStringLiteral("a department name has 1 to %1 characters")
                                      .arg(catalogue::CatalogueRecords::kNameLength));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const int code = command.ops.records.AddDepartment(name);
        if (code == 0)
            return command.fail(QStringLiteral("the department was not added"));
        command.line(QString::number(code));
        return kExitOk;
    });
}

} // namespace zendra::cli

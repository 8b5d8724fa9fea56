// zendra-cli sales: lists the stored sales totals (table Report).
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

namespace zendra::cli {

// Lists stored totals, one tab-separated line per row: ISO date, device, PLU, quantity, weight,
// price, and `auto` or `user` for how the row was reported.
int runSalesCommand(CliContext& context, const QStringList& args) {
    QStringList rest = args.mid(1);
    bool missingValue = false;
    const auto deviceText = takeOption(rest, QStringLiteral("--device"), &missingValue);
    // args.mid(1) of an empty list is empty, so taking the option first is harmless. An empty or
    // wrong action, a missing value or any leftover argument all give the usage.
    if (args.isEmpty() || args.first() != QLatin1String("list") || missingValue || !rest.isEmpty())
        return context.usageError(QStringLiteral("usage: sales list [--device N]"));
    std::optional<int> device;
    if (deviceText) {
        // Device numbers here run from 1 to 255.
        const auto number = parseNumber(*deviceText, 1, 255);
        if (!number)
            return context.usageError(
                QStringLiteral("'%1' is not a device number").arg(*deviceText));
        device = int(*number);
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // An empty `device` asks for the rows of every device.
        const auto rows = command.dm.salesStore().ReportRows(device);
        if (!rows)
            return command.fail(QStringLiteral("the sales totals could not be read"));
        for (const catalogue::ReportRow& row : *rows)
            command.line(
                QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7")
                    .arg(row.date.toString(Qt::ISODate))
                    .arg(row.device)
                    .arg(row.plu)
                    .arg(row.quantity)
                    .arg(row.weight.toString(), row.price.toString(),
                         row.autoReport ? QStringLiteral("auto") : QStringLiteral("user")));
        return kExitOk;
    });
}

} // namespace zendra::cli

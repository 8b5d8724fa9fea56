// Shared helpers of the catalogue command groups; see catalogue_cli.h.
#include "app/cli/catalogue_cli.h"

namespace zendra::cli {

int runWithCatalogue(CliContext& context, const std::function<int(CatalogueCommand&)>& body) {
    return runInSession(context, [&body](CliSession& session) {
        // The command holds references to the session, its context, data module and operations, so
        // it must not outlive this call; by now the session is already open and logged in.
        CatalogueCommand command{session, session.context(), session.dm(),
                                 session.dm().operations()};
        return body(command);
    });
}

std::optional<qint64> parseNumber(const QString& text, qint64 lowest, qint64 highest) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Unreadable text or a number outside lowest..highest, both ends included, gives nullopt; for
    // example "7" with range 1..5 fails, "5" passes.
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

std::optional<QString> takeOption(QStringList& args, const QString& name, bool* missingValue) {
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    // A trailing name with no value is dropped from args so later parsing does not meet it again;
    // missingValue is written only here and must then be non-null.
    if (at + 1 >= args.size()) {
        *missingValue = true;
        args.removeAt(at);
        return std::nullopt;
    }
    const QString value = args.at(at + 1);
    // Only the first occurrence is taken, and both name and value leave args: ["--id", "3", "x"]
    // returns "3" and leaves ["x"].
    args.remove(at, 2);
    return value;
}

} // namespace zendra::cli

// Shared helpers of the catalogue command groups; see catalogue_cli.h.
#include "app/cli/catalogue_cli.h"

#include "localisation/language_convertor.h"

namespace zendra::cli {

void CatalogueCommand::printErrors() const {
    printErrorReports(context, errors);
}

void printErrorReports(CliContext& context, platform::CollectingErrorSink& errors) {
    for (const platform::ErrorReport& report : errors.reports()) {
        QString details = report.details;
        details.replace(QLatin1Char('\n'), QStringLiteral(" / "));
        context.err << "zendra-cli: " << report.summary << ": " << details << "\n";
    }
    errors.clear();
    context.err.flush();
}

int CatalogueCommand::fail(const QString& message) const {
    context.err << "zendra-cli: " << message << "\n";
    printErrors();
    context.err.flush();
    return kExitFailure;
}

void CatalogueCommand::line(const QString& text) const {
    context.out << text << "\n";
}

int runWithCatalogue(CliContext& context, const std::function<int(CatalogueCommand&)>& body) {
    const localisation::TLanguageConvertor language(localisation::provideLanguageFile());
    platform::CollectingErrorSink errors;
    catalogue::TDM1Options options;
    options.databaseUrl = context.databaseUrl;
    catalogue::TDM1 dm(language, errors, options);
    if (!dm.connected()) {
        context.err << "zendra-cli: cannot open the database\n";
        printErrorReports(context, errors);
        return kExitFailure;
    }
    CatalogueCommand command{context, dm, dm.operations(), errors};
    const bool loggedIn =
        context.login.isEmpty() ? dm.LogInServerMode() : dm.LogIn(context.login, context.password);
    if (!loggedIn)
        return command.fail(QStringLiteral("login failed"));
    const int result = body(command);
    command.printErrors();
    context.out.flush();
    return result;
}

std::optional<qint64> parseNumber(const QString& text, qint64 lowest, qint64 highest) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < lowest || number > highest)
        return std::nullopt;
    return number;
}

std::optional<QString> takeOption(QStringList& args, const QString& name, bool* missingValue) {
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    if (at + 1 >= args.size()) {
        *missingValue = true;
        args.removeAt(at);
        return std::nullopt;
    }
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

} // namespace zendra::cli

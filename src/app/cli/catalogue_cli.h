// Shared helpers of the catalogue command groups of zendra-cli (dept, group, plu,
// device, bind, logo/picture/labelformat, sales): opening the data module with
// the logged-in user, printing its error reports, and parsing numbers.
// Everything runs on the main thread.
#pragma once

#include "app/cli/cli_context.h"
#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/tdm1.h"
#include "platform/error_report.h"

#include <functional>
#include <optional>

namespace zendra::cli {

struct CatalogueCommand {
    CliContext& context;
    catalogue::TDM1& dm;
    catalogue::CatalogueOperations& ops;
    platform::CollectingErrorSink& errors;

    // Prints "zendra-cli: <message>" and the pending error reports; returns kExitFailure.
    int fail(const QString& message) const;
    // Prints the pending error reports of the data module to stderr.
    void printErrors() const;
    // Prints one output line.
    void line(const QString& text) const;
};

// Prints the collected error reports to stderr and forgets them.
void printErrorReports(CliContext& context, platform::CollectingErrorSink& errors);

// Opens the data module, logs in (the given login, else the service account),
// runs the body and prints what the data module reported. Exit code of the body,
// kExitFailure when the database or the login failed.
int runWithCatalogue(CliContext& context, const std::function<int(CatalogueCommand&)>& body);

// A whole decimal number within the range, else nullopt.
std::optional<qint64> parseNumber(const QString& text, qint64 lowest, qint64 highest);

// Takes "--name VALUE" out of args; nullopt when absent, *missingValue set when
// the option is the last argument.
std::optional<QString> takeOption(QStringList& args, const QString& name, bool* missingValue);

} // namespace zendra::cli

// Shared helpers of the catalogue command groups of zendra-cli (dept, group, plu,
// device, bind/unbind, logo/picture/labelformat, sales): the data module session
// with its operations, and argument parsing. Everything runs on the main thread.
#pragma once

#include "app/cli/cli_context.h"
#include "app/cli/cli_session.h"
#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/tdm1.h"

#include <functional>
#include <optional>

namespace zendra::cli {

struct CatalogueCommand {
    CliSession& session;
    CliContext& context;
    catalogue::TDM1& dm;
    catalogue::CatalogueOperations& ops;

    // Prints "zendra-cli: <message>" and the pending error reports; returns kExitFailure.
    int fail(const QString& message) const { return session.fail(message); }
    // Prints the pending error reports of the data module to stderr.
    void printErrors() const { session.printReports(); }
    // Prints one output line.
    void line(const QString& text) const { session.context().out << text << "\n"; }
};

// Opens the data module and logs in (see runInSession), then runs the body.
int runWithCatalogue(CliContext& context, const std::function<int(CatalogueCommand&)>& body);

// A whole decimal number within the range, else nullopt.
std::optional<qint64> parseNumber(const QString& text, qint64 lowest, qint64 highest);

// Takes "--name VALUE" out of args; nullopt when absent, *missingValue set when
// the option is the last argument.
std::optional<QString> takeOption(QStringList& args, const QString& name, bool* missingValue);

} // namespace zendra::cli

// Shared state of one zendra-cli run: the global options and the output streams.
// Command groups live in cmd_*.cpp files, one per group, and are listed in main.cpp.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace zendra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CliContext {
    QString databaseUrl;             // --database URL, empty when not given
    QString login;                   // --login
    std::optional<QString> password; // --password or --password-file; asked for when missing
    QTextStream& out;
    QTextStream& err;

    // Prints "zendra-cli: <message>" to stderr and returns kExitUsage.
    int usageError(const QString& message) const {
        err << "zendra-cli: " << message << "\n"
            << "Try 'zendra-cli --help' for more information.\n";
        err.flush();
        return kExitUsage;
    }
};

// One command group: its name, a one-line usage summary and its entry point,
// which gets the arguments after the group name.
struct CommandGroup {
    const char* name;
    const char* usage;
    int (*run)(CliContext& context, const QStringList& args);
};

} // namespace zendra::cli

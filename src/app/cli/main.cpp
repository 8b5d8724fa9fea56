// zendra-cli: headless server mode and administration commands.
#include "app/cli/cli_context.h"
#include "app/cli/commands.h"
#include "app/cli/secret_input.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

namespace zendra::cli {
namespace {

// Command groups, in the order --help lists them.
constexpr CommandGroup kGroups[] = {
    {"lang",
     "lang get SECTION NUMBER [--default TEXT] | mode | check [FILE]   show a text in the "
     "current language; list the texts the language file lacks",
     runLangCommand},
    {"settings",
     "settings get GROUP/VALUE | set GROUP/VALUE VALUE | dump   show or change a setting",
     runSettingsCommand},
    {"db", "db check | backup | maintain | move DIR   check, copy, maintain or move the database",
     runDbCommand},
    {"user",
     "user list | add NAME LOGIN [PASSWORD | --password-file FILE] [--admin] | delete LOGIN   "
     "keep the users",
     runUserCommand},
    {"dept", "dept add NAME   add a department", runDeptCommand},
    {"group", "group add DEPT NAME   add a group of PLUs to a department", runGroupCommand},
    {"plu",
     "plu add GROUP | set NUMBER FIELD=VALUE... | show NUMBER | list [--group G] | delete NUMBER",
     runPluCommand},
    {"device",
     "device add --ip IP --type CODE --name NAME [--head-width MM] | list | delete NUMBER | "
     "activate NUMBER... [--off] | unblock",
     runDeviceCommand},
    {"bind", "bind KIND OBJECT DEVICE...   bind an object (kind 1, 2, 4, 10, 20, 21) to devices",
     runBindCommand},
    {"unbind", "unbind KIND OBJECT DEVICE...   take an object off devices", runUnbindCommand},
    {"logo", "logo add FILE   store a 128 x 64 monochrome BMP logo", runLogoCommand},
    {"picture", "picture add FILE NAME   store a monochrome BMP picture", runPictureCommand},
    {"labelformat", "labelformat add DIR NAME   store the label format files F34.dat and F38.dat",
     runLabelformatCommand},
    {"sales", "sales list [--device N]   show the stored sales totals", runSalesCommand},
    {"serve",
     "serve [--http ADDRESS:PORT [--http-plain]]   run the engine without a window until SIGTERM "
     "or SIGINT; with --http also the HTTP API",
     runServeCommand},
    {"token",
     "token add --user LOGIN [--label TEXT] [--expires DAYS] | list | revoke ID   keep the HTTP "
     "API's tokens",
     runTokenCommand},
    {"signal", "signal NAME   pass a request (ZENDRAStartUpload_Event, ...) to the running engine",
     runSignalCommand},
    {"upload", "upload [--full]   load the devices now (--full: every PLU record)",
     runUploadCommand},
    {"report", "report   read the sales reports from the devices", runReportCommand},
    {"trans-report", "trans-report   read the transaction reports from the scales",
     runTransReportCommand},
    {"import", "import   import the files of the exchange directory", runImportCommand},
    {"clear-plu", "clear-plu --device N   clear the PLU file of one device", runClearPluCommand},
    {"send-passwords", "send-passwords   send the scale passwords", runSendPasswordsCommand},
    {"branch", "branch add NAME DIR | list | enable ID | disable ID   keep the export branches",
     runBranchCommand},
    {"monitor", "monitor [--once] [--json]   show which devices answer, one line per change",
     runMonitorCommand},
    {"report-print",
     "report-print KIND [options] --pdf FILE | --csv FILE   write a report (plu-list, upload-log, "
     "sales, group-list, trans)",
     runReportPrintCommand},
};

// Writes the fixed option text and then one usage line per entry of kGroups, in table order, so an
// entry added to kGroups shows up here and in the dispatch of run without further changes.
void printHelp(QTextStream& out) {
    out << "Usage: zendra-cli [--database URL] [--login LOGIN [--password-file FILE]] "
           "COMMAND [ARGS...]\n\n"
           "Keeps the product catalogue of weighing and labelling devices and loads it\n"
           "into them, without a window.\n\n"
           "Options:\n"
           "  --help                  show this help and exit\n"
           "  --version               show the version and exit\n"
           "  --database URL          use this database for one run "
           "(postgresql://user@host:port/db)\n"
           "  --login LOGIN           run as this user (default: the service account)\n"
           "  --password-file FILE    read the user's password from the first line of FILE,\n"
           "                          which only you may read (mode 600)\n"
           "  --password PASSWORD     the user's password; other users of this machine can\n"
           "                          see it in the process list, so prefer the ways below\n\n"
           "Without --password or --password-file the password is taken from ZENDRA_PASSWORD,\n"
           "else asked for without echo when standard input is a terminal. The password of\n"
           "a new user (user add without PASSWORD) comes likewise from the command's\n"
           "--password-file FILE, from ZENDRA_NEW_PASSWORD or from the terminal, typed twice.\n\n"
           "Commands:\n";
    for (const CommandGroup& group : kGroups)
        out << "  " << group.usage << "\n";
}

// Reads the global options that come before the command, then hands the remaining words unchanged
// to the matching group's run function and returns its exit code. Example: "zendra-cli --login ann
// user list" sets login to "ann", picks the group "user" and passes it ["list"].
int run(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The two strings stay empty and the password unset until an option fills them; out and err
    // are bound by reference, and all three live in this scope until run returns.
    CliContext context{QString(), QString(), std::nullopt, out, err};

    // Drops the program name.
    QStringList args = arguments.mid(1);
    // The loop stops at the first word without a leading "--", so global options must precede the
    // command. Options after the command, such as user add's --password-file, stay in args for
    // that command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        // --help and --version answer at once, whatever options or command follow them.
        if (option == QLatin1String("--help")) {
            printHelp(out);
            return kExitOk;
        }
        if (option == QLatin1String("--version")) {
            out << "zendra-cli " << ZENDRA_VERSION << "\n";
            return kExitOk;
        }
        // Only these four options take a value; any other "--" word, a bare "--" included, is a
        // usage error.
        if (option != QLatin1String("--database") && option != QLatin1String("--login") &&
            option != QLatin1String("--password") && option != QLatin1String("--password-file"))
            return context.usageError(QStringLiteral("unknown option '%1'").arg(option));
        // The next word is taken as the value even when it starts with "--".
        if (args.isEmpty())
            return context.usageError(QStringLiteral("option '%1' needs a value").arg(option));
        const QString value = args.takeFirst();
        // --database and --login may be repeated; the last value wins.
        if (option == QLatin1String("--database")) {
            context.databaseUrl = value;
        } else if (option == QLatin1String("--login")) {
            context.login = value;
        } else {
            // A second password is refused whether it came from --password or --password-file.
            if (context.password)
                return context.usageError(
                    QStringLiteral("give the password once: --password or --password-file"));
            if (option == QLatin1String("--password")) {
                context.password = value;
                // Skips the file branch below.
                continue;
            }
            QString error;
            // On refusal the reason is printed and the run fails with kExitFailure, not with a
            // usage error.
            context.password = readSecretFile(value, &error);
            if (!context.password) {
                err << "zendra-cli: " << error << "\n";
                return kExitFailure;
            }
        }
    }
    if (args.isEmpty())
        return context.usageError(QStringLiteral("no command given"));

    const QString command = args.takeFirst();
    // Exact, case-sensitive match against the table names.
    for (const CommandGroup& group : kGroups) {
        if (command == QLatin1String(group.name))
            return group.run(context, args);
    }
    return context.usageError(QStringLiteral("unknown command '%1'").arg(command));
}

} // namespace
} // namespace zendra::cli

int main(int argc, char* argv[]) {
    // Reports are painted with fonts, which need a GUI application; without a
    // display (cron on a server) it paints off screen.
    bool painting = false;
    // Every argument is compared, not only the command's position, so a value spelled
    // "report-print" also selects the GUI application.
    for (int i = 1; i < argc; ++i)
        painting = painting || std::string_view(argv[i]) == "report-print";
    // Set before the application object exists, because the platform is chosen when it is
    // constructed; a platform the user already set in the environment is kept.
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Either type is held through its QCoreApplication base and lives until main returns, which
    // covers the whole command run.
    std::unique_ptr<QCoreApplication> application =
        painting ? std::make_unique<QGuiApplication>(argc, argv)
                 : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zendra-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENDRA_VERSION));
    return zendra::cli::run(QCoreApplication::arguments());
}

// zendra-cli user: the users' list, adding and deleting users. These are the
// users window's operations, so they need an administrator's login. A new
// user's password may stay off the command line (file, environment, prompt).
#include "app/cli/catalogue_cli.h"
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"
#include "app/cli/secret_input.h"
#include "catalogue/schema_codes.h"

namespace zendra::cli {
namespace {

// The environment variable that may hold the password of a new user.
constexpr char kNewPasswordVariable[] = "ZENDRA_NEW_PASSWORD";

// text-lookup usersText: users
QString usersText(const CliSession& session, int number, const char* english) {
    // Looks up text `number` of the "users" group, falling back to the given English text.
    return session.texts().GetText(QStringLiteral("users"), number, QString::fromUtf8(english));
}

int list(CliSession& session) {
    catalogue::Users& users = session.dm().users();
    // The service account is hidden only while the rows are read; ShowAllUsers restores the full
    // view for later calls on the same Users object.
    users.HideServiceAccount();
    const auto rows = users.VisibleUsers();
    users.ShowAllUsers();
    for (const catalogue::UserRow& row : rows)
        session.context().out << row.userId << "\t" << row.login << "\t" << row.name << "\t"
                              << catalogue::shownGrants(row.grants, session.texts()) << "\n";
    return kExitOk;
}

int add(CliSession& session, const QString& name, const QString& login, const QString& password,
        bool administrator) {
    // Empty fields are refused before any password or login lookup.
    if (name.isEmpty() || login.isEmpty() || password.isEmpty())
        return session.fail(usersText(session, 45, "Data fields are empty"));
    catalogue::Users& users = session.dm().users();
    // Passwords of listed users must differ; the hidden service account does not count.
    users.HideServiceAccount();
    // The result is kept so that ShowAllUsers runs before the possible early return below.
    const bool inUse = users.PasswordInUse(password);
    users.ShowAllUsers();
    if (inUse)
        return session.fail(usersText(session, 43, "Pasword already exists"));
    // The administrator flag is stored as 1 or 0.
    if (!users.AddUser(name, login, password, administrator ? 1 : 0))
        return session.fail(usersText(session, 29, "Error saving user record"));
    session.context().out << "user " << login << " added\n";
    return kExitOk;
}

int remove(CliSession& session, const QString& login) {
    catalogue::Users& users = session.dm().users();
    users.HideServiceAccount();
    // Only visible users are matched, so the hidden service account can never be deleted this way.
    std::vector<int> matches;
    for (const catalogue::UserRow& row : users.VisibleUsers()) {
        if (row.login == login)
            matches.push_back(row.userId);
    }
    users.ShowAllUsers();
    if (matches.empty())
        return session.fail(QStringLiteral("no user has the login '%1'").arg(login));
    // An ambiguous login is refused rather than guessed, for example "2 users have the login
    // 'ann'…".
    if (matches.size() > 1)
        return session.fail(
            QStringLiteral("%1 users have the login '%2'; delete them in the users window")
                .arg(matches.size())
                .arg(login));
    if (!users.DeleteUser(matches.front()))
        return session.fail(usersText(session, 37, "Error deleting user record"));
    session.context().out << "user " << login << " deleted\n";
    return kExitOk;
}

// The new user's password when it is not on the command line: from the
// environment, else typed twice at the terminal.
std::optional<QString> newUserPassword(CliSession& session) {
    // A password from the environment wins; the terminal is asked only when none comes from there.
    if (std::optional<QString> password = secretFromEnvironment(kNewPasswordVariable))
        return password;
    QTextStream& err = session.context().err;
    // Without a terminal no prompt is possible, so the failure names every way of giving the
    // password.
    if (!standardInputIsTerminal()) {
        session.fail(QStringLiteral("no password for the new user: give PASSWORD or "
                                    "--password-file FILE, set %1 or run on a terminal")
                         .arg(QLatin1String(kNewPasswordVariable)));
        return std::nullopt;
    }
    const std::optional<QString> password =
        promptSecret(err, QStringLiteral("Password of the new user: "));
    // The repeat prompt is shown only after a first answer. A failed prompt or two different
    // answers both end with text 41.
    const std::optional<QString> repeat =
        password ? promptSecret(err, QStringLiteral("Repeat the password: ")) : std::nullopt;
    if (!password || !repeat || *password != *repeat) {
        session.fail(usersText(session, 41, "Invalid password input"));
        return std::nullopt;
    }
    return password;
}

} // namespace

int runUserCommand(CliContext& context, const QStringList& arguments) {
    QStringList args = arguments;
    constexpr char kAddUsage[] =
        "usage: user add NAME LOGIN [PASSWORD | --password-file FILE] [--admin]";
    if (args.isEmpty())
        return context.usageError(
            QStringLiteral("user needs a command: list, add NAME LOGIN [PASSWORD | "
                           "--password-file FILE] [--admin], delete LOGIN"));
    const QString command = args.takeFirst();
    // --admin is removed wherever it stands, even if repeated, so it never counts as a positional
    // argument.
    const bool administrator = args.removeAll(QStringLiteral("--admin")) > 0;
    if (administrator && command != QLatin1String("add"))
        return context.usageError(QStringLiteral("--admin belongs to user add"));
    bool missingValue = false;
    const std::optional<QString> passwordFile =
        takeOption(args, QStringLiteral("--password-file"), &missingValue);
    // --password-file is refused outside add, whether or not it has a value.
    if ((passwordFile || missingValue) && command != QLatin1String("add"))
        return context.usageError(QStringLiteral("--password-file belongs to user add"));
    std::optional<QString> password;
    if (command == QLatin1String("list")) {
        if (!args.isEmpty())
            return context.usageError(QStringLiteral("user list takes no arguments"));
    } else if (command == QLatin1String("add")) {
        // add takes NAME LOGIN and an optional PASSWORD, but not together with --password-file.
        // For example, `add Ann ann --password-file f` leaves two arguments, which is valid.
        if (missingValue || args.size() < 2 || args.size() > 3 ||
            (passwordFile && args.size() == 3))
            return context.usageError(QString::fromLatin1(kAddUsage));
        // Taking the third argument leaves NAME and LOGIN at indices 0 and 1 for add below.
        if (args.size() == 3)
            password = args.takeLast();
        if (passwordFile) {
            QString error;
            password = readSecretFile(*passwordFile, &error);
            // An unreadable password file fails before any database session is opened.
            if (!password) {
                context.err << "zendra-cli: " << error << "\n";
                context.err.flush();
                return kExitFailure;
            }
        }
    } else if (command == QLatin1String("delete")) {
        if (args.size() != 1)
            return context.usageError(QStringLiteral("usage: user delete LOGIN"));
    } else {
        return context.usageError(QStringLiteral("unknown user command '%1'").arg(command));
    }
    return runInSession(context, [&](CliSession& session) {
        // This check comes first, so a user who is not an administrator is never prompted for a
        // new password.
        if (!session.dm().currentUser().administrator)
            return session.fail(
                QStringLiteral("this command needs an administrator's --login and --password"));
        if (command == QLatin1String("list"))
            return list(session);
        if (command == QLatin1String("add")) {
            // The environment or a prompt is consulted only when neither PASSWORD nor
            // --password-file supplied one.
            if (!password)
                password = newUserPassword(session);
            if (!password)
                return kExitFailure;
            return add(session, args.at(0), args.at(1), *password, administrator);
        }
        return remove(session, args.at(0));
    });
}

} // namespace zendra::cli

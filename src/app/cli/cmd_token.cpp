// zendra-cli token: the bearer tokens of the HTTP API. A token acts as the user
// it is made for, so only an administrator may make, list or revoke them. A new
// token is printed once, alone on the last line; only its hash is stored.
#include "app/cli/catalogue_cli.h"
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"
#include "catalogue/operations/sql_support.h"
#include "http/token_store.h"

#include <QSqlQuery>

namespace zendra::cli {
namespace {

// Shared by every usage error in this group, including the check of leftover arguments.
constexpr char kUsage[] = "usage: token add --user LOGIN [--label TEXT] [--expires DAYS] | "
                          "token list | token revoke ID";
// Upper bound for --expires: parseNumber accepts 1 to 3650 days, so 0 or 3651 is a usage error.
constexpr qint64 kLongestDays = 3650;

// The user with this login (exact), or nullopt.
std::optional<int> userByLogin(CliSession& session, const QString& login) {
    // The login must match exactly. Ordering by USERID means that when several users share a
    // login, the lowest id is used.
    QSqlQuery query = catalogue::runSql(session.dm().connection().db(),
                                        QStringLiteral("select USERID from USERS where "
                                                       "UserLogin = ? order by USERID"),
                                        {login});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

// A DatabaseError thrown by the lookup is caught here and reported through session.fail. The store
// reports its own failures through `error`, and the token text is printed alone on the last line.
int add(CliSession& session, const QString& login, const QString& label, const QDateTime& expires) {
    try {
        const auto user = userByLogin(session, login);
        if (!user)
            return session.fail(QStringLiteral("there is no user with login '%1'").arg(login));
        QString error;
        const auto token =
            http::TokenStore(session.dm().connection()).add(*user, label, expires, &error);
        if (!token)
            return session.fail(error);
        QTextStream& out = session.context().out;
        out << "token " << token->id << " for " << login
            << "; it is shown only now, keep it secret:\n"
            << token->token << "\n";
        out.flush();
        return kExitOk;
    } catch (const catalogue::DatabaseError& failure) {
        return session.fail(failure.message());
    }
}

int list(CliSession& session) {
    QString error;
    const auto rows = http::TokenStore(session.dm().connection()).list(&error);
    if (!rows)
        return session.fail(error);
    QTextStream& out = session.context().out;
    // Each line has tab-separated fields: id, user, label, created, last use or "-", state, and
    // expiry or "-". Revoked takes precedence over expired. A token expires once its expiry is not
    // later than now in UTC, and a token with no expiry stays active until revoked.
    for (const http::TokenRow& row : *rows)
        out << row.id << "\t" << row.userName << "\t" << row.label << "\t"
            << row.created.toString(Qt::ISODate) << "\t"
            << (row.lastUsed.isValid() ? row.lastUsed.toString(Qt::ISODate) : QStringLiteral("-"))
            << "\t"
            << (row.revoked ? "revoked"
                : row.expires.isValid() && row.expires <= QDateTime::currentDateTimeUtc()
                    ? "expired"
                    : "active")
            << "\t"
            << (row.expires.isValid() ? row.expires.toString(Qt::ISODate) : QStringLiteral("-"))
            << "\n";
    out.flush();
    return kExitOk;
}

int revoke(CliSession& session, const QString& idText) {
    // The id must lie between 1 and the largest qint32, so "0" or "abc" is a usage error before
    // the store is touched.
    const auto id = parseNumber(idText, 1, std::numeric_limits<qint32>::max());
    if (!id)
        return session.context().usageError(QStringLiteral("'%1' is not a token id").arg(idText));
    QString error;
    if (!http::TokenStore(session.dm().connection()).revoke(int(*id), &error))
        return session.fail(error);
    return kExitOk;
}

} // namespace

int runTokenCommand(CliContext& context, const QStringList& arguments) {
    QStringList args = arguments;
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString command = args.takeFirst();
    bool missingUser = false;
    bool missingLabel = false;
    // Each option is taken out of args before the checks below, so only positional arguments
    // remain. Any of the three options given without its value is a usage error.
    const auto user = takeOption(args, QStringLiteral("--user"), &missingUser);
    const auto label = takeOption(args, QStringLiteral("--label"), &missingLabel);
    bool missingDays = false;
    const auto days = takeOption(args, QStringLiteral("--expires"), &missingDays);
    const bool isAdd = command == QLatin1String("add");
    // add needs --user and may leave no positional argument; list and revoke accept none of the
    // three options.
    if (missingUser || missingLabel || missingDays || (isAdd && (!user || !args.isEmpty())) ||
        (!isAdd && (user || label || days)))
        return context.usageError(QString::fromLatin1(kUsage));
    QDateTime expires;
    if (days) {
        const auto count = parseNumber(*days, 1, kLongestDays);
        if (!count)
            return context.usageError(
                QStringLiteral("--expires takes a number of days from 1 to %1").arg(kLongestDays));
        // The expiry is fixed when the command is parsed, in UTC: --expires 30 gives now plus 30
        // days. Without --expires, `expires` stays a null QDateTime, which is passed on to add.
        expires = QDateTime::currentDateTimeUtc().addDays(*count);
    }
    // What remains must be nothing for list and exactly one id for revoke; add was checked above,
    // and any other command is refused here before a session opens.
    if (command == QLatin1String("list")     ? !args.isEmpty()
        : command == QLatin1String("revoke") ? args.size() != 1
                                             : !isAdd)
        return context.usageError(QString::fromLatin1(kUsage));
    return runInSession(context, [&](CliSession& session) {
        // The administrator check runs inside the session because the current user is known only
        // after login.
        if (!session.dm().currentUser().administrator)
            return session.fail(QStringLiteral("tokens need an administrator's login (--login)"));
        if (isAdd)
            return add(session, *user, label.value_or(QString()), expires);
        if (command == QLatin1String("list"))
            return list(session);
        return revoke(session, args.first());
    });
}

} // namespace zendra::cli

// Users, login and per-user device configuration; see users.h.
#include "catalogue/users.h"

#include "catalogue/database_errors.h"
#include "catalogue/settings.h"
#include "catalogue/sql_literal.h"
#include "catalogue/users_password.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {

// Only references are kept, so the connection, options, texts and error sink must outlive this
// object.
Users::Users(const Connection& connection, const ServerOptionsSettings& serverOptions,
             const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors)
    : connection_(connection), serverOptions_(serverOptions), texts_(texts), errors_(errors) {}

// Every reported failure here shares the users-table title, text 10, with the database or
// validation message as its body.
void Users::reportError(const QString& message) {
    errors_.report(failureReport(dmText(texts_, 10, "Working with users table"), message, texts_));
}

// Adds the built-in accounts only when USERS has no rows at all. Any existing row returns true
// without checking which accounts exist.
bool Users::EnsureBuiltInUsers() {
    try {
        QSqlQuery any = runSql(connection_.db(), QStringLiteral("SELECT 1 FROM USERS"));
        if (any.next())
            return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
    // The table is empty, so neither account exists yet; the second is tried
    // even when the first fails.
    const bool admin = AddUser(dmText(texts_, 7, "Temp. administrator"),
                               serverOptions_.ServiceLogin, serverOptions_.InitialAdminPassword, 1);
    // Both accounts use ServiceLogin as their login and differ in password and rights. The first
    // gets rights 1 and InitialAdminPassword, the second rights 0 and ServicePassword. The second
    // AddUser runs after the first has committed, so it takes the next number.
    const bool service = AddUser(dmText(texts_, 8, "Server user"), serverOptions_.ServiceLogin,
                                 serverOptions_.ServicePassword, 0);
    return admin && service;
}

bool Users::CheckLogin(const QString& login, const QString& password, int& userNumber,
                       QString& userName) {
    try {
        // Equality on the login is exact and case-sensitive on both engines.
        // One round trip: every command of zendra-cli logs in.
        const QSqlDatabase db = connection_.db();
        // The login goes into the statement through sqlLiteral; no parameter is bound. Several
        // rows can share a login, so each is tried in USERID order.
        QSqlQuery rows = runSql(db, QStringLiteral("SELECT USERID, UserName, UserPassword, "
                                                   "UserGrants FROM USERS WHERE UserLogin = %1 "
                                                   "ORDER BY USERID")
                                        .arg(sqlLiteral(db, login)));
        while (rows.next()) {
            // A wrong password skips the row rather than failing, so the first user whose stored
            // hash verifies wins.
            if (!verifyPassword(password, rows.value(2).toString()))
                continue;
            userNumber = rows.value(0).toInt();
            userName = rows.value(1).toString();
            // Only rights value 1 counts as administrator. This is written to current_ here, even
            // when the caller is CheckLogin's caller rather than LogIn.
            current_.administrator = rows.value(3).toInt() == 1;
            return true;
        }
    } catch (const DatabaseError&) {
        // A failed look-up is a refused login; nothing changes.
    }
    return false;
}

bool Users::LogIn(const QString& login, const QString& password) {
    int number = 0;
    QString name;
    if (!CheckLogin(login, password, number, name))
        return false;
    // The number and name change only after a successful check; a refused login leaves them as
    // they were.
    current_.number = number;
    current_.name = name;
    return true;
}

bool Users::LogInServerMode() {
    int number = 0;
    QString name;
    if (!CheckLogin(serverOptions_.ServiceLogin, serverOptions_.ServicePassword, number, name))
        return false;
    current_.number = number;
    current_.name = name;
    // The flag CheckLogin set is cleared, so server mode never has administrator rights, whatever
    // the service row's rights are.
    current_.administrator = false;
    current_.serverMode = true;
    return true;
}

// Returns MAX(USERID)+1, or 1 on an empty table, where MAX is NULL. Example: IDs 1, 2 and 5 give
// 6. It returns 0 after a reported error.
int Users::NextUserNumber() {
    try {
        QSqlQuery query =
            runSql(connection_.db(), QStringLiteral("SELECT MAX(USERID) AS USERID FROM USERS"));
        if (!query.next() || query.value(0).isNull())
            return 1;
        return query.value(0).toInt() + 1;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return 0;
    }
}

bool Users::AddUser(const QString& name, const QString& login, const QString& password,
                    int rights) {
    // An overlong login is rejected before any database work, while the name is silently cut to
    // kNameLength.
    if (login.size() > kLoginLength) {
        reportError(QStringLiteral("the login is longer than %1 characters").arg(kLoginLength));
        return false;
    }
    try {
        // The number lookup, the user row and the per-device rows run under one transaction.
        // commit is reached only when every statement succeeds; the early return at number 0 also
        // skips it.
        Transaction transaction(connection_);
        const int number = NextUserNumber();
        // Number 0 would be a made-up key; a user is only added with a real one.
        if (number == 0)
            return false;
        const QSqlDatabase db = connection_.db();
        runSql(db,
               QStringLiteral("INSERT INTO USERS (USERID, UserName, UserLogin, UserPassword, "
                              "UserGrants) VALUES (?, ?, ?, ?, ?)"),
               {number, name.left(kNameLength), login, hashPassword(password), rights});
        // Device numbers are collected first, and the SETUP query goes out of scope before the
        // inserts run. The new user gets one USERCNF row per device, with upload off.
        std::vector<int> devices;
        {
            QSqlQuery setup = runSql(db, QStringLiteral("SELECT NUM FROM SETUP ORDER BY NUM"));
            while (setup.next())
                devices.push_back(setup.value(0).toInt());
        }
        for (int device : devices)
            runSql(db,
                   QStringLiteral(
                       "INSERT INTO USERCNF (USERID, ScaleNUM, UPLDActive) VALUES (?, ?, ?)"),
                   {number, device, false});
        transaction.commit();
        return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
}

bool Users::UpdateUser(int userId, const QString& name, const QString& login,
                       const QString& password, int rights) {
    if (login.size() > kLoginLength) {
        reportError(QStringLiteral("the login is longer than %1 characters").arg(kLoginLength));
        return false;
    }
    try {
        // A null password, QString(), keeps the stored hash. An empty but non-null string is
        // hashed and stored as a new password.
        QSqlQuery update =
            password.isNull()
                ? runSql(connection_.db(),
                         QStringLiteral("UPDATE USERS SET UserName = ?, UserLogin = ?, "
                                        "UserGrants = ? WHERE USERID = ?"),
                         {name.left(kNameLength), login, rights, userId})
                : runSql(connection_.db(),
                         QStringLiteral("UPDATE USERS SET UserName = ?, UserLogin = ?, "
                                        "UserPassword = ?, UserGrants = ? WHERE USERID = ?"),
                         {name.left(kNameLength), login, hashPassword(password), rights, userId});
        // Zero affected rows is treated as an unknown user and reported.
        if (update.numRowsAffected() == 0) {
            reportError(QStringLiteral("user %1 does not exist").arg(userId));
            return false;
        }
        return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
}

// The user's configuration rows are deleted before the user row. If the user is missing, the
// function returns before commit, so the first delete is not committed either.
bool Users::DeleteUser(int userId) {
    try {
        Transaction transaction(connection_);
        const QSqlDatabase db = connection_.db();
        runSql(db, QStringLiteral("DELETE FROM UserCNF WHERE (USERID = ?)"), {userId});
        QSqlQuery removed =
            runSql(db, QStringLiteral("DELETE FROM USERS WHERE USERID = ?"), {userId});
        if (removed.numRowsAffected() == 0) {
            reportError(QStringLiteral("user %1 does not exist").arg(userId));
            return false;
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
}

// The service account is recognised by login and by its stored hash verifying against
// ServicePassword. A row with the same login but another password is not matched.
bool Users::isServiceAccount(const QString& login, const QString& storedPassword) const {
    return login == serverOptions_.ServiceLogin &&
           verifyPassword(serverOptions_.ServicePassword, storedPassword);
}

// The password column is read only for the service-account test and is not returned. After a
// reported error the list is empty, which callers cannot tell from having no users.
std::vector<UserRow> Users::VisibleUsers() {
    std::vector<UserRow> result;
    try {
        QSqlQuery rows = runSql(connection_.db(),
                                QStringLiteral("SELECT USERID, UserName, UserLogin, UserPassword, "
                                               "UserGrants FROM USERS ORDER BY USERID"));
        while (rows.next()) {
            if (hideServiceAccount_ &&
                isServiceAccount(rows.value(2).toString(), rows.value(3).toString()))
                continue;
            result.push_back({rows.value(0).toInt(), rows.value(1).toString(),
                              rows.value(2).toString(), rows.value(4).toInt()});
        }
    } catch (const DatabaseError& e) {
        reportError(e.message());
        result.clear();
    }
    return result;
}

// Each stored hash is checked with verifyPassword in turn. A database error is reported and
// returns false.
bool Users::PasswordInUse(const QString& password) {
    try {
        QSqlQuery rows =
            runSql(connection_.db(), QStringLiteral("SELECT UserLogin, UserPassword FROM USERS"));
        while (rows.next()) {
            const QString login = rows.value(0).toString();
            const QString stored = rows.value(1).toString();
            if (hideServiceAccount_ && isServiceAccount(login, stored))
                continue;
            if (verifyPassword(password, stored))
                return true;
        }
    } catch (const DatabaseError& e) {
        reportError(e.message());
    }
    return false;
}

// With configurationFilter_ set, only that user's rows are listed, ordered by user and then
// device.
std::vector<UserConfigurationRow> Users::VisibleUserConfiguration() {
    std::vector<UserConfigurationRow> result;
    try {
        QString sql = QStringLiteral("SELECT USERID, ScaleNUM, UPLDActive FROM USERCNF");
        QVariantList params;
        if (configurationFilter_) {
            sql += QStringLiteral(" WHERE USERID = ?");
            params << *configurationFilter_;
        }
        sql += QStringLiteral(" ORDER BY USERID, ScaleNUM");
        QSqlQuery rows = runSql(connection_.db(), sql, params);
        while (rows.next())
            result.push_back(
                {rows.value(0).toInt(), rows.value(1).toInt(), rows.value(2).toBool()});
    } catch (const DatabaseError& e) {
        reportError(e.message());
        result.clear();
    }
    return result;
}

// Affected rows are not checked, so an unknown user and device pair still returns true.
bool Users::SetUploadActive(int userId, int scaleNum, bool active) {
    try {
        runSql(
            connection_.db(),
            QStringLiteral("UPDATE USERCNF SET UPLDActive = ? WHERE USERID = ? AND ScaleNUM = ?"),
            {active, userId, scaleNum});
        return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
}

// Uses the same filter as VisibleUserConfiguration, so it changes exactly the rows that list
// shows. Without a filter it changes every user's rows.
bool Users::setAllVisible(bool active) {
    try {
        QString sql = QStringLiteral("UPDATE USERCNF SET UPLDActive = ?");
        QVariantList params{active};
        if (configurationFilter_) {
            sql += QStringLiteral(" WHERE USERID = ?");
            params << *configurationFilter_;
        }
        runSql(connection_.db(), sql, params);
        return true;
    } catch (const DatabaseError& e) {
        reportError(e.message());
        return false;
    }
}

} // namespace zendra::catalogue

// Users of the system and their device configuration: the rows of `USERS` and
// `USERCNF`, the built-in accounts of a fresh database, the login check and the
// current user of the run.
//
// Passwords are stored as salted hashes (users_password.h). Wherever two
// passwords are compared (login, "password already exists", the service-account
// filter) the given password is verified against the stored hashes.
//
// Threads: the GUI thread (the data module's thread) only. Job threads read the
// current user's number, which is fixed at login before the engine starts.
#pragma once

#include "catalogue/database.h"
#include "platform/error_report.h"

#include <QString>

#include <optional>
#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

struct ServerOptionsSettings;

// The logged-in user, kept from login to the end of the run.
struct CurrentUser {
    int number = 0;
    QString name;
    bool administrator = false;
    bool serverMode = false;
};

struct UserRow {
    int userId = 0;
    QString name;
    QString login;
    int grants = 0; // 0 = user, 1 = administrator
};

struct UserConfigurationRow {
    int userId = 0;
    int scaleNum = 0;
    bool uploadActive = false;
};

class Users {
public:
    static constexpr int kNameLength = 50;  // longer names are cut
    static constexpr int kLoginLength = 50; // longer logins are refused

    Users(const Connection& connection, const ServerOptionsSettings& serverOptions,
          const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors);

    // A fresh database (no USERS row at all) gets "Temp. administrator" and
    // "Server user"; a table with any row gets nothing. False when a creation failed.
    bool EnsureBuiltInUsers();
    // The first row (by number) whose login equals `login` exactly and whose
    // password verifies. Sets the administrator flag of the current user to the
    // row's rights; the caller keeps number and name as the current user.
    bool CheckLogin(const QString& login, const QString& password, int& userNumber,
                    QString& userName);
    // Typed-in login: CheckLogin and, on success, that row becomes the current user.
    bool LogIn(const QString& login, const QString& password);
    // Server-mode login with the service account; never an administrator.
    bool LogInServerMode();

    bool AddUser(const QString& name, const QString& login, const QString& password, int rights);
    // A null password (QString()) keeps the stored one: the hash cannot be shown
    // back in the edit fields.
    bool UpdateUser(int userId, const QString& name, const QString& login, const QString& password,
                    int rights);
    // Deletes the user and his USERCNF rows (also the logged-in user).
    bool DeleteUser(int userId);
    // Highest USERID plus one, 1 for an empty table; 0 after an error.
    int NextUserNumber();

    // The users window's filter: hide the service account / show every row.
    void HideServiceAccount() { hideServiceAccount_ = true; }
    void ShowAllUsers() { hideServiceAccount_ = false; }
    bool serviceAccountHidden() const { return hideServiceAccount_; }
    // USERS rows in number order, without the service account while it is hidden.
    // Empty (and an error report) when the table cannot be read.
    std::vector<UserRow> VisibleUsers();
    // True when a visible user has this password ("Pasword already exists").
    bool PasswordInUse(const QString& password);

    // The upload configuration dialog's filter on USERCNF (current user's rows).
    void FilterUserConfiguration() { configurationFilter_ = current_.number; }
    void RemoveUserConfigurationFilter() { configurationFilter_.reset(); }
    std::vector<UserConfigurationRow> VisibleUserConfiguration();
    bool SetUploadActive(int userId, int scaleNum, bool active);
    // UPLDActive of every visible USERCNF row.
    bool SelectAllDevices() { return setAllVisible(true); }
    bool UnselectAllDevices() { return setAllVisible(false); }

    const CurrentUser& current() const { return current_; }
    CurrentUser& current() { return current_; }

private:
    bool isServiceAccount(const QString& login, const QString& storedPassword) const;
    bool setAllVisible(bool active);
    void reportError(const QString& message);

    const Connection& connection_;
    const ServerOptionsSettings& serverOptions_;
    const localisation::TLanguageConvertor& texts_;
    platform::ErrorSink& errors_;
    CurrentUser current_;
    bool hideServiceAccount_ = false;
    std::optional<int> configurationFilter_;
};

} // namespace zendra::catalogue

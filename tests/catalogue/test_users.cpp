// Users on both engines: built-in accounts, login outcomes, the password rules,
// the service-account filter and the per-user device configuration.
#include "catalogue/tdm1.h"
#include "catalogue/users_password.h"
#include "support/database_fixture.h"

namespace zendra::catalogue {
namespace {

// Fixture for the user tests on both engines. Its helpers read a single number back and insert
// SETUP device rows; each user gets one USERCNF row per such device.
class UsersTest : public test::DatabaseTest {
protected:
    // Returns the first column of the first row as an int, or -1 when the query gives no row, so
    // an absent user reads as -1 and not as 0.
    int count(const QString& query, const QVariantList& params = {}) {
        QSqlQuery q = sql(query, params);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Inserts one SETUP row per number with a fixed address, type and name, so calls differ only
    // in how many rows they add and in their NUM values.
    void addDevices(std::initializer_list<int> numbers) {
        for (int number : numbers)
            sql(QStringLiteral(
                    "INSERT INTO SETUP (NUM, IP, Type, Name) VALUES (?, '127.0.0.1', 0, 'd')"),
                {number});
    }
};

// Hashes stored by earlier versions must keep verifying: standard PBKDF2-HMAC-SHA256
// values, with the round count taken from the stored text.
TEST(PasswordHash, StoredHashesOfKnownValuesVerify) {
    // The stored text has four '$'-separated fields: the algorithm tag, the round count, the salt
    // and the digest; matches is the result verifyPassword must give.
    struct Case {
        const char* password;
        const char* stored;
        bool matches;
    };
    // The cases change the password by one letter, use a non-Latin password, one longer than a
    // digest block, and an empty one. The last two must be refused: a zero round count, and a
    // stored text with no '$' fields at all.
    const Case cases[] = {
        {"password",
         "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=", true},
        {"passwore",
         "pbkdf2-sha256$4096$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=", false},
        {"\u043f\u0430\u0440\u043e\u043b\u044c",
         "pbkdf2-sha256$10000$MDEyMzQ1Njc4OWFiY2RlZg==$OgsuLjcCkJENneTiyVEnW55VMEBhKrON9CiV+"
         "v2kNbQ=",
         true},
        // Longer than a digest block: the key is hashed before padding.
        {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\u0436",
         "pbkdf2-sha256$3$c2FsdA==$btYgA/uVdM9gZPKrI4yuD1Y5NEdukvO/8dpa6PJVsbY=", true},
        {"", "pbkdf2-sha256$3$c2FsdA==$Xd+DmvotX7S+VuGg9IkXYXVZvvYewSK/yhx/dayPQB0=", true},
        {"password",
         "pbkdf2-sha256$0$c2FsdA==$xeR41ZKIyEGqUw22hFxMjZYok6ABzk4RpJY4c6qYE0o=", false},
        {"password", "password", false},
    };
    // The password is read as UTF-8 and the stored text as Latin-1; the stored form holds only the
    // tag, digits and base64, so Latin-1 reads it unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(verifyPassword(QString::fromUtf8(c.password), QString::fromLatin1(c.stored)),
                  c.matches)
            << c.stored;
    // Hashing the same password twice must give two texts that both verify, which shows the salt
    // is not fixed; only the prefix with the round count is compared literally.
    const QString fresh = hashPassword(QStringLiteral("kqm402851"));
    EXPECT_TRUE(fresh.startsWith(QStringLiteral("pbkdf2-sha256$10000$")));
    EXPECT_TRUE(verifyPassword(QStringLiteral("kqm402851"), fresh));
    EXPECT_NE(fresh, hashPassword(QStringLiteral("kqm402851"))); // a new salt each time
}

// On an empty database the connection creates exactly two accounts. USERID 1 logs in as svcx with
// grants 1, the second is the server user with grants 0, and both passwords are stored as hashes.
TEST_P(UsersTest, FreshDatabaseGetsTheBuiltInAccountsWithHashedPasswords) {
    ASSERT_TRUE(dm().connected()) << reportsText();
    QSqlQuery rows =
        sql(QStringLiteral("SELECT USERID, UserName, UserLogin, UserPassword, UserGrants "
                           "FROM USERS ORDER BY USERID"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 1);
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("Temp. administrator"));
    EXPECT_EQ(rows.value(2).toString(), QStringLiteral("svcx"));
    EXPECT_TRUE(verifyPassword(QStringLiteral("svcx"), rows.value(3).toString()));
    EXPECT_EQ(rows.value(4).toInt(), 1);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(1).toString(), QStringLiteral("Server user"));
    EXPECT_TRUE(verifyPassword(QStringLiteral("kqm402851"), rows.value(3).toString()));
    // Verifying alone would not prove hashing, so the stored value must also differ from the plain
    // password.
    EXPECT_NE(rows.value(3).toString(), QStringLiteral("kqm402851"));
    EXPECT_EQ(rows.value(4).toInt(), 0);
    EXPECT_FALSE(rows.next());
}

// The login svcx opens the administrator with password svcx and a non-administrator with
// kqm402851, so the password picks the row. Letter case and a trailing space in the login count,
// and empty passwords are refused.
TEST_P(UsersTest, LoginOutcomes) {
    Users& users = dm().users();
    const struct {
        const char* login;
        const char* password;
        bool accepted;
        bool administrator;
    } cases[] = {
        {"svcx", "svcx", true, true},
        {"svcx", "kqm402851", true, false},
        {"SVCX", "svcx", false, false}, // letter case counts
        {"svcx", "SVCX", false, false},
        {"svcx ", "svcx", false, false},
        {"svcx", "", false, false},
        {"", "", false, false},
        // Quotes and backslashes are part of the login, never of the statement.
        {"o'k\\x", "pw", true, false},
        {"svcx' OR 'a' = 'a", "svcx", false, false},
        {"o'k\\\\x", "pw", false, false},
    };
    // This login holds a quote and one backslash. The case with a doubled backslash must fail,
    // which shows the backslash is compared as written and not unescaped.
    ASSERT_TRUE(
        users.AddUser(QStringLiteral("Odd"), QStringLiteral("o'k\\x"), QStringLiteral("pw"), 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.password);
        int number = -1;
        QString name;
        // Reset before each attempt: a refused login must leave the flag alone, so without the
        // reset the previous case's value would carry into the check below.
        users.current().administrator = false;
        EXPECT_EQ(users.CheckLogin(QString::fromUtf8(c.login), QString::fromUtf8(c.password),
                                   number, name),
                  c.accepted);
        if (c.accepted) {
            EXPECT_GT(number, 0);
            EXPECT_FALSE(name.isEmpty());
        } else {
            EXPECT_EQ(number, -1); // nothing changes
        }
        EXPECT_EQ(users.current().administrator, c.administrator);
    }
}

// Every row is given grants 1 first. The expectation below then shows that server mode ignores the
// stored grants, not that it happens to read row 2's 0.
TEST_P(UsersTest, ServerModeIsNeverAdministrator) {
    ASSERT_TRUE(dm().connected()) << reportsText();
    sql(QStringLiteral("UPDATE USERS SET UserGrants = 1"));
    ASSERT_TRUE(dm().LogInServerMode());
    EXPECT_EQ(dm().currentUser().name, QStringLiteral("Server user"));
    EXPECT_EQ(dm().currentUser().number, 2);
    EXPECT_FALSE(dm().currentUser().administrator);
    EXPECT_TRUE(dm().currentUser().serverMode);
}

// A single existing row with id 5 is enough to stop the built-in accounts. The table keeps its one
// row, server-mode login fails, and the next number is 6, one past the only id.
TEST_P(UsersTest, TableWithAnyRowGetsNoBuiltInAccount) {
    sql(QStringLiteral("INSERT INTO USERS (USERID, UserName, UserLogin, UserPassword, UserGrants) "
                       "VALUES (5, 'Anna', 'anna', ?, 1)"),
        {hashPassword(QStringLiteral("pw"))});
    ASSERT_TRUE(dm().connected()) << reportsText();
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERS")), 1);
    EXPECT_FALSE(dm().LogInServerMode());
    EXPECT_TRUE(dm().LogIn(QStringLiteral("anna"), QStringLiteral("pw")));
    EXPECT_EQ(dm().users().NextUserNumber(), 6);
}

// With the built-in accounts at 1 and 2, bob gets USERID 3 and one USERCNF row for each of the
// three devices, all with UPLDActive false.
TEST_P(UsersTest, NewUserGetsAnInactiveRowPerDevice) {
    addDevices({1, 2, 7});
    Users& users = dm().users();
    const QString longName(60, QLatin1Char('n'));
    ASSERT_TRUE(users.AddUser(longName, QStringLiteral("bob"), QStringLiteral("pw1"), 0))
        << reportsText();
    EXPECT_EQ(count(QStringLiteral("SELECT USERID FROM USERS WHERE UserLogin = 'bob'")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE USERID = 3")), 3);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE USERID = 3 AND UPLDActive = ?"),
              {false}),
        3);
    {
        QSqlQuery name = sql(QStringLiteral("SELECT UserName FROM USERS WHERE USERID = 3"));
        ASSERT_TRUE(name.next());
        // The 60-character input must come back exactly Users::kNameLength long.
        EXPECT_EQ(name.value(0).toString().size(), Users::kNameLength);
    }

    // Select all works on the rows the filter shows: the current user's only.
    ASSERT_TRUE(
        users.AddUser(QStringLiteral("Eve"), QStringLiteral("eve"), QStringLiteral("pw2"), 0));
    // Eve becomes USERID 4 with three rows of her own. Once bob is logged in, the filter shows
    // only his three rows, and select all acts on those alone.
    ASSERT_TRUE(users.LogIn(QStringLiteral("bob"), QStringLiteral("pw1")));
    users.FilterUserConfiguration();
    EXPECT_EQ(users.VisibleUserConfiguration().size(), 3u);
    ASSERT_TRUE(users.SelectAllDevices());
    // Three active rows in the whole table, with none of them Eve's, show that the change stayed
    // within bob's rows.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE UPLDActive = ?"), {true}),
              3);
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE USERID = 4 AND UPLDActive = ?"),
              {true}),
        0);
    // Unselect all clears the same rows, so no active row is left anywhere.
    ASSERT_TRUE(users.UnselectAllDevices());
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE UPLDActive = ?"), {true}),
              0);
}

// PasswordInUse matches any user's password whatever the login, but with exact letter case. Once
// HideServiceAccount has run, it skips the hidden service account.
TEST_P(UsersTest, PasswordAlreadyExistsRule) {
    Users& users = dm().users();
    ASSERT_TRUE(
        users.AddUser(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("same"), 0));
    users.HideServiceAccount();
    EXPECT_TRUE(users.PasswordInUse(QStringLiteral("same")));       // whatever the login
    EXPECT_TRUE(users.PasswordInUse(QStringLiteral("svcx")));       // the listed administrator
    EXPECT_FALSE(users.PasswordInUse(QStringLiteral("kqm402851"))); // hidden service account
    EXPECT_FALSE(users.PasswordInUse(QStringLiteral("SAME")));
    // Editing a user to a password in use is accepted.
    EXPECT_TRUE(users.UpdateUser(3, QStringLiteral("Bob"), QStringLiteral("bob"),
                                 QStringLiteral("svcx"), 1));
    // After the first update, bob logs in with svcx, and grants 1 make him administrator.
    int number = 0;
    QString name;
    EXPECT_TRUE(users.CheckLogin(QStringLiteral("bob"), QStringLiteral("svcx"), number, name));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(users.current().administrator);
    // Without a new password the stored one stays.
    EXPECT_TRUE(users.UpdateUser(3, QStringLiteral("Robert"), QStringLiteral("bob"), QString(), 0));
    // The second update passed a null password and grants 0. The old svcx password still opens
    // bob, while the new name and the lost administrator flag show the rest was written.
    EXPECT_TRUE(users.CheckLogin(QStringLiteral("bob"), QStringLiteral("svcx"), number, name));
    EXPECT_EQ(name, QStringLiteral("Robert"));
    EXPECT_FALSE(users.current().administrator);
}

// A second user with the login svcx but its own password counts as a normal user. The filter still
// hides only the server user, so it does not pick the service account by login alone.
TEST_P(UsersTest, ServiceAccountFilterHidesOnlyTheServiceAccount) {
    Users& users = dm().users();
    // Same login, other password: a normal user, listed.
    ASSERT_TRUE(
        users.AddUser(QStringLiteral("Other"), QStringLiteral("svcx"), QStringLiteral("x"), 0));
    // Reads the visible rows again on each call, so the list follows whichever filter was set
    // last.
    const auto names = [&users] {
        QStringList list;
        for (const UserRow& row : users.VisibleUsers())
            list << row.name;
        return list;
    };
    users.HideServiceAccount();
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("Temp. administrator"), QStringLiteral("Other")}));
    users.ShowAllUsers();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Temp. administrator"),
                                    QStringLiteral("Server user"), QStringLiteral("Other")}));
}

// Two devices and three users give six USERCNF rows. Deleting bob must remove his two and keep the
// four of the built-in accounts.
TEST_P(UsersTest, DeletingAUserRemovesHisConfiguration) {
    addDevices({1, 2});
    Users& users = dm().users();
    ASSERT_TRUE(
        users.AddUser(QStringLiteral("Bob"), QStringLiteral("bob"), QStringLiteral("pw"), 1));
    ASSERT_TRUE(users.LogIn(QStringLiteral("bob"), QStringLiteral("pw")));
    const int bob = users.current().number;
    ASSERT_TRUE(users.DeleteUser(bob));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERCNF WHERE USERID = ?"), {bob}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM USERCNF")), 4); // the built-in accounts'
    EXPECT_EQ(users.current().number, bob); // still logged in for the run
    EXPECT_FALSE(users.DeleteUser(bob));    // gone: reported, not pretended
    // The refused second delete must leave a report with the fixture's error collector.
    EXPECT_FALSE(errors().reports().empty());
}

// Runs the UsersTest cases on both engines.
ZENDRA_ON_BOTH_ENGINES(UsersTest);

} // namespace
} // namespace zendra::catalogue

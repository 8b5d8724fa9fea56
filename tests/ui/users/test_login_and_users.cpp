// The login window and the users window on a real database.
#include "ui/ui_fixture.h"

#include "ui/main/splash_form.h"
#include "ui/users/users_form.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class LoginTest : public UiTest {};

TEST_P(LoginTest, EnterInThePasswordFieldDecidesTheLoginOnce) {
    // Cases: svcx/svcx is accepted as administrator, and svcx with the other password is accepted
    // without administrator rights. The login is case-sensitive, so SVCX is refused.
    const struct {
        const char* login;
        const char* password;
        bool accepted;
        bool administrator;
    } cases[] = {{"svcx", "svcx", true, true},
                 {"svcx", "kqm402851", true, false},
                 {"SVCX", "svcx", false, false},
                 {"svcx", "wrong", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.login << " / " << c.password);
        // A fresh data module per case, so no earlier login carries over.
        recreateDm();
        TSplashForm splash(texts());
        EXPECT_EQ(splash.statusText(), QStringLiteral("Checking database..."));
        splash.show();
        // The callback's result is what decides the login.
        splash.showLoginPrompt([this](const QString& login, const QString& password) {
            return dm().LogIn(login, password);
        });
        EXPECT_EQ(splash.statusText(), QStringLiteral("Input login and password:"));
        QSignalSpy decided(&splash, &TSplashForm::loginDecided);
        splash.loginField()->setText(QString::fromUtf8(c.login));
        QTest::keyClicks(splash.passwordField(), QString::fromUtf8(c.password));
        // Return goes to the login field while the password is already typed, to show that only
        // the password field acts on Return.
        QTest::keyClick(splash.loginField(), Qt::Key_Return);
        EXPECT_EQ(decided.count(), 0) << "Enter in the login field does nothing";

        // Ok closes the refusal box. When the login is accepted, no box opens and texts stays
        // empty.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        QTest::keyClick(splash.passwordField(), Qt::Key_Return);
        ASSERT_EQ(decided.count(), 1);
        // The signal's first argument is the accepted flag.
        EXPECT_EQ(decided.first().first().toBool(), c.accepted);
        EXPECT_EQ(answers.texts,
                  c.accepted ? QStringList{} : QStringList{"Invalid login or password"});
        if (c.accepted) {
            EXPECT_EQ(dm().currentUser().administrator, c.administrator);
        }
        // A second Return after the decision must not emit again.
        QTest::keyClick(splash.passwordField(), Qt::Key_Return);
        EXPECT_EQ(decided.count(), 1) << "there is no second attempt";
    }
}

class UsersWindowTest : public UiTest {
protected:
    // Column 0 of the list holds the user's name.
    QStringList listedNames(const TFUsers& users) {
        QStringList names;
        for (int row = 0; row < users.list()->rowCount(); ++row)
            names << users.list()->item(row, 0)->text();
        return names;
    }
    void fill(TFUsers& users, const char* name, const char* login, const char* password,
              const char* repeat) {
        users.nameField()->setText(QString::fromUtf8(name));
        users.loginField()->setText(QString::fromUtf8(login));
        users.passwordField()->setText(QString::fromUtf8(password));
        users.repeatField()->setText(QString::fromUtf8(repeat));
    }
};

TEST_P(UsersWindowTest, NewUserIsCheckedInOrderAndGetsARowPerDevice) {
    // Three devices in SETUP, so a new user is expected to get three USERCNF rows.
    for (int device = 1; device <= 3; ++device)
        sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name) values (?, ?, 0, ?)"),
            {device, QStringLiteral("127.0.0.%1").arg(device), QStringLiteral("S%1").arg(device)});
    logIn();
    TFUsers users(dm());
    users.show();
    // The list shows only the temporary administrator. The svcx account used to log in is hidden.
    EXPECT_EQ(listedNames(users), QStringList{"Temp. administrator"})
        << "the service account is hidden";

    const struct {
        const char* name;
        const char* login;
        const char* password;
        const char* repeat;
        const char* message;
    } refusals[] = {{"Ann", "ann", "", "", "Data fields are empty"},
                    {"Ann", "ann", "one", "two", "Invalid password input"},
                    {"Ann", "ann", "svcx", "svcx", "Pasword already exists"}};
    // New switches the window into editing, where each Save below is judged.
    users.New();
    for (const auto& r : refusals) {
        fill(users, r.name, r.login, r.password, r.repeat);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        users.Save();
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(r.message)});
        // After each refusal the page stays in editing, so the next case reuses it.
        EXPECT_TRUE(users.editing());
    }
    // The hidden service account's password does not count; Cancel on the question keeps the page.
    fill(users, "Ann", "ann", "kqm402851", "kqm402851");
    {
        // Cancel answers the confirmation question, which shows that the checks above all passed.
        MessageBoxAnswerer answers({QMessageBox::Cancel});
        users.Save();
        EXPECT_EQ(answers.texts, QStringList{"Add new record?"});
        EXPECT_TRUE(users.editing());
    }
    // Checking the administrator choice is what makes UserGrants come out as 1 below.
    users.administratorChoice()->setChecked(true);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        users.Save();
    }
    EXPECT_FALSE(users.editing());
    EXPECT_EQ(listedNames(users), (QStringList{"Temp. administrator", "Ann"}));
    const int id = value(QStringLiteral("select USERID from USERS where UserName='Ann'")).toInt();
    EXPECT_EQ(value(QStringLiteral("select UserGrants from USERS where USERID=?"), {id}).toInt(),
              1);
    // One USERCNF row per device in SETUP: 3.
    EXPECT_EQ(value(QStringLiteral("select count(*) from USERCNF where USERID=?"), {id}).toInt(),
              3);

    users.close();
    EXPECT_FALSE(dm().users().serviceAccountHidden()) << "closing removes the filter";
}

TEST_P(UsersWindowTest, EditAcceptsAPasswordInUseAndDeleteRemovesTheConfiguration) {
    logIn();
    // Bob is added with grants 0, without going through the window.
    ASSERT_TRUE(dm().users().AddUser(QStringLiteral("Bob"), QStringLiteral("bob"),
                                     QStringLiteral("pw"), 0));
    TFUsers users(dm());
    users.show();
    // Row 0 is the temporary administrator, so row 1 is Bob.
    users.list()->selectRow(1);
    users.Edit();
    EXPECT_EQ(users.nameField()->text(), QStringLiteral("Bob"));
    // When editing, the password svcx, which is already in use, is accepted, unlike the refusal
    // for a new user.
    fill(users, "Robert", "bob", "svcx", "svcx");
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        users.Save();
        EXPECT_EQ(answers.texts, QStringList{"Save current record?"});
    }
    EXPECT_EQ(listedNames(users), (QStringList{"Temp. administrator", "Robert"}));
    int number = 0;
    QString name;
    // CheckLogin fills number with Bob's ID, which the USERCNF count below uses.
    EXPECT_TRUE(
        dm().users().CheckLogin(QStringLiteral("bob"), QStringLiteral("svcx"), number, name));

    users.list()->selectRow(1);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        users.Delete();
        EXPECT_EQ(answers.texts, QStringList{"Delete user record?"});
    }
    EXPECT_EQ(listedNames(users), QStringList{"Temp. administrator"});
    // Deleting the user also removed his device configuration rows.
    EXPECT_EQ(
        value(QStringLiteral("select count(*) from USERCNF where USERID=?"), {number}).toInt(), 0);
}

TEST_P(UsersWindowTest, EnterInAFieldSavesOnce) {
    logIn();
    TFUsers users(dm());
    users.show();
    users.New();
    const struct {
        const char* password;
        const char* repeat;
        QMessageBox::StandardButton answer;
        const char* message;
    } cases[] = {{"one", "two", QMessageBox::Ok, "Invalid password input"},
                 {"pw", "pw", QMessageBox::Cancel, "Add new record?"}};
    for (const auto& c : cases) {
        // Each case is tried with Return in the name field and again in the repeat field.
        for (QLineEdit* field : {users.nameField(), users.repeatField()}) {
            SCOPED_TRACE(c.message);
            fill(users, "Ann", "ann", c.password, c.repeat);
            // Two answers are queued, so a second save on the same Return would be answered too
            // and would show as a second text. One text proves it saved once.
            MessageBoxAnswerer answers({c.answer, c.answer});
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
            EXPECT_TRUE(users.editing());
        }
    }
    MessageBoxAnswerer answers({QMessageBox::Ok});
    // Key_Enter, the keypad key, in the password field also saves. Ok confirms the question.
    QTest::keyClick(users.passwordField(), Qt::Key_Enter);
    EXPECT_EQ(answers.texts, QStringList{"Add new record?"});
    EXPECT_FALSE(users.editing());
    // Exactly one row for the login ann, so none of the earlier attempts stored anything.
    EXPECT_EQ(value(QStringLiteral("select count(*) from USERS where UserLogin='ann'")).toInt(), 1);
}

ZENDRA_ON_BOTH_ENGINES(LoginTest);
ZENDRA_ON_BOTH_ENGINES(UsersWindowTest);

} // namespace
} // namespace zendra::test

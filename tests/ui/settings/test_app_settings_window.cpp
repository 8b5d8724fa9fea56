// The general settings window on a real database and settings file: the
// invalid PLU number and SMTP checks of Save, what Save stores (and keeps), the
// dependent controls, the directory changes, the maintenance run and a
// failing settings file.
#include "ui/screenshot_support.h"
#include "ui/ui_fixture.h"

#include "ui/main/tree_form.h"
#include "ui/settings/app_settings_form.h"
#include "ui/widgets/keyboard_access.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Fixture for the general settings window. Each test logs in first, then completes the e-mail
// set-up in memory, so a Save fails only on the point under test. The helpers read the settings
// file back so tests can compare it with memory.
class AppSettingsTest : public LocalisedUiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal failure or a skip in the base set-up leaves nothing to log in to, so the rest of
        // the set-up is not run.
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
        // A complete e-mail set-up, so that Save gets past the SMTP check.
        catalogue::SMTPClientSettings& smtp = dm().settings().SMTPClient;
        // These four fields are what the SMTP check of Save looks at. Each is non-empty, and the
        // address parts are all in range.
        smtp.SMTPIPAdress = QStringLiteral("127.0.0.1");
        smtp.OutGoingMail = QStringLiteral("shop@example.org");
        smtp.AbonentMail = QStringLiteral("errors@example.org");
        smtp.AbonentMail2 = QStringLiteral("uploads@example.org");
    }
    // Looks a child up by object name. A missing one is recorded as a non-fatal failure and null
    // is returned, so the name shows in the output before any dereference.
    template <typename T> static T* child(const QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QCheckBox* box(const QWidget& window, const char* name) {
        return child<QCheckBox>(window, name);
    }
    // Matches a radio button in the named group box by its caption after withoutMnemonic. The
    // expected caption is read as UTF-8. If nothing matches, a failure is added and null is
    // returned.
    static QRadioButton* radio(const QWidget& window, const char* group, const char* caption) {
        for (QRadioButton* button : child<QGroupBox>(window, group)->findChildren<QRadioButton*>())
            if (withoutMnemonic(button->text()) == QString::fromUtf8(caption))
                return button;
        ADD_FAILURE() << caption;
        return nullptr;
    }
    // Fills SMTPIP1 to SMTPIP4 in order. parts must hold at least four entries, because at() is
    // used.
    void setIp(const QWidget& window, const QStringList& parts) {
        for (int i = 0; i < 4; ++i)
            window.findChild<QLineEdit*>(QStringLiteral("SMTPIP%1").arg(i + 1))
                ->setText(parts.at(i));
    }
    // The store behind the settings file at filePath(), as opposed to the fields of
    // dm().settings(). Reading it shows what a Save wrote, not what is only in memory.
    platform::SettingsStore store() { return dm().settings().store(); }
    // Only .value of the read result is used.
    int storedInteger(const char* key, const char* name) {
        return store().readInteger(QString::fromLatin1(key), QString::fromLatin1(name)).value;
    }
    bool storedBoolean(const char* key, const char* name) {
        return store().readBoolean(QString::fromLatin1(key), QString::fromLatin1(name)).value;
    }
    // Save, answering every box with OK; what the boxes said.
    QStringList save(TFSetAlias& window) {
        // Three answers cover the longest run in these tests: two boxes, the reason and then the
        // general error.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        window.Save();
        return answers.texts;
    }
};

// Ticking GroupToDVC makes Save reject PLU 300000. The refusal lists that PLU by number and name.
// It leaves the flag off both in memory and in the file. Only after unticking does Save succeed
// and accept the dialog.
TEST_P(AppSettingsTest, InvalidPluNumbersFollowTheDeviceGroupBoxNotTheSetting) {
    // One department, one group and PLU 300000 give Save a PLU for the device-group check to find.
    addDepartment(1);
    addGroup(1, 1);
    addPlu(300000, 1, QStringLiteral("Ham"));
    TFSetAlias window(dm());
    {
        // The warning comes on every click, ticking or unticking.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        // Three clicks go on, off, on. The box ends ticked, which the assertion after the block
        // relies on.
        box(window, "GroupToDVC")->click();
        box(window, "GroupToDVC")->click();
        box(window, "GroupToDVC")->click();
        const QString warning = QStringLiteral(
            "To switch to this mode you must \rpurge scales memory and refill application "
            "database!");
        EXPECT_EQ(answers.texts, QStringList({warning, warning, warning}));
    }
    ASSERT_TRUE(box(window, "GroupToDVC")->isChecked());
    // Exactly one box is expected, the refusal, so no success message follows it.
    const QStringList refused = save(window);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused.first().startsWith(
        QStringLiteral("Couldn't save settings - invalid PLU numbers found:\r\n")));
    EXPECT_TRUE(refused.first().contains(QStringLiteral("300000 Ham")))
        << refused.first().toStdString();
    // The refused Save keeps the dialog open and changes GroupToDVC neither in memory nor in the
    // file.
    EXPECT_NE(window.result(), QDialog::Accepted);
    EXPECT_FALSE(dm().settings().Communication.GroupToDVC);
    EXPECT_FALSE(storedBoolean("Communication", "GroupToDVC"));

    // setChecked raises no warning here: the only text Save's answerer sees afterwards is the
    // success message.
    box(window, "GroupToDVC")->setChecked(false);
    EXPECT_EQ(save(window), QStringList{"Parameters succesfully saved"});
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_P(AppSettingsTest, SmtpCheckRefusesBadAddressesAndMissingValues) {
    // The four address parts, the sender, the error and upload recipients, and every box text Save
    // should show, in order.
    const struct {
        QStringList ip;
        const char* from;
        const char* errors;
        const char* uploads;
        QStringList messages;
    } cases[] = {
        {{"0", "1", "2", "3"},
         "a@b",
         "c@d",
         "e@f",
         {"Invalid IP-address format", "Error saving parameters"}},
        {{"127", "0", "0", "0"},
         "a@b",
         "c@d",
         "e@f",
         {"Invalid IP-address format", "Error saving parameters"}},
        {{"127", "256", "0", "1"},
         "a@b",
         "c@d",
         "e@f",
         {"Invalid IP-address format", "Error saving parameters"}},
        {{"127", "", "0", "1"},
         "a@b",
         "c@d",
         "e@f",
         {"Invalid IP address format", "Error saving parameters"}},
        {{"127", "0", "0", "1"},
         "a@b",
         "",
         "e@f",
         {"Invalid SMTP settings", "Error saving parameters"}},
        {{"127", "0", "0", "1"},
         "",
         "c@d",
         "e@f",
         {"Invalid SMTP settings", "Error saving parameters"}},
        {{"127", "0", "0", "1"}, "a@b", "c@d", "", {"Parameters succesfully saved"}},
        {{"127", "0", "0", "001"}, "a@b", "c@d", "e@f", {"Parameters succesfully saved"}},
    };
    {
        // Typing into the address boxes and the port: digits only.
        TFSetAlias window(dm());
        QLineEdit* first = child<QLineEdit>(window, "SMTPIP1");
        first->clear();
        // Letters and the dot are dropped as typed, so "1a.9x25" leaves "192". The minus sign and
        // the letter in "-2b5" are dropped too, leaving port "25".
        QTest::keyClicks(first, QStringLiteral("1a.9x25"));
        EXPECT_EQ(first->text(), QStringLiteral("192"));
        QLineEdit* port = child<QLineEdit>(window, "SMTPSocketPort");
        port->clear();
        QTest::keyClicks(port, QStringLiteral("-2b5"));
        EXPECT_EQ(port->text(), QStringLiteral("25"));
    }
    // Each case gets a fresh window, so no input carries over from the previous case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.join(QLatin1Char('.')).toStdString() + " " + c.errors);
        TFSetAlias window(dm());
        setIp(window, c.ip);
        child<QLineEdit>(window, "OutGoingMail")->setText(QString::fromUtf8(c.from));
        child<QLineEdit>(window, "AbonentMail")->setText(QString::fromUtf8(c.errors));
        child<QLineEdit>(window, "AbonentMail2")->setText(QString::fromUtf8(c.uploads));
        EXPECT_EQ(save(window), c.messages);
        // Every refused row expects two texts and every accepted row expects one, so the count
        // alone tells which happened.
        const bool saved = c.messages.size() == 1;
        EXPECT_EQ(window.result() == QDialog::Accepted, saved);
        if (saved) {
            EXPECT_EQ(store().readString("SMTPClient", "SMTPIPAdress").value,
                      QStringLiteral("127.0.0.1"));
        }
    }
}

// Mail settings are checked only when notices are on and an address is given:
// a fresh installation (notices on, no addresses) saves its other settings.
TEST_P(AppSettingsTest, SmtpCheckOnlyWhenMailIsInUse) {
    // The two notice switches, the three addresses, and whether Save is expected to succeed.
    const struct {
        bool errorsOn;
        bool uploadsOn;
        const char* from;
        const char* errors;
        const char* uploads;
        bool saved;
    } cases[] = {
        {true, true, "", "", "", true},         // fresh installation
        {false, false, "a@b", "", "e@f", true}, // notices off
        {true, false, "", "", "e@f", false},    // a recipient without a sender
        {false, true, "a@b", "", "", false},    // a sender without an error recipient
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "|" + c.errors + "|" + c.uploads);
        TFSetAlias window(dm());
        // The address is empty in every row. A row that saves therefore shows the IP check was not
        // applied either.
        setIp(window, {"", "", "", ""});
        box(window, "EnableSMTPMessage")->setChecked(c.errorsOn);
        box(window, "EnableSUCCMESS")->setChecked(c.uploadsOn);
        child<QLineEdit>(window, "OutGoingMail")->setText(QString::fromUtf8(c.from));
        child<QLineEdit>(window, "AbonentMail")->setText(QString::fromUtf8(c.errors));
        child<QLineEdit>(window, "AbonentMail2")->setText(QString::fromUtf8(c.uploads));
        const QStringList said = save(window);
        if (c.saved) {
            EXPECT_EQ(said, QStringList{"Parameters succesfully saved"});
            // The upload recipient is stored as typed, including the empty one of the fresh
            // installation.
            EXPECT_EQ(store().readString("SMTPClient", "AbonentMail2").value,
                      QString::fromUtf8(c.uploads));
        } else {
            // Only the second, general text is pinned. The first, the reason, is left unchecked.
            EXPECT_EQ(said.value(1), QStringLiteral("Error saving parameters"));
        }
        EXPECT_EQ(window.result() == QDialog::Accepted, c.saved);
    }
}

// Ticking AutoLogon unticks Updated at once and clears it in memory. While in that mode, a click
// that ticks Updated again is undone and Interval stays disabled. Closing without Save leaves the
// in-memory change but writes nothing.
TEST_P(AppSettingsTest, ServerModeSwitchesThePeriodicRefreshOffAtOnce) {
    ASSERT_TRUE(dm().settings().Communication.Updated);
    {
        TFSetAlias window(dm());
        QCheckBox* updated = box(window, "Updated");
        ASSERT_TRUE(updated->isChecked());
        // Server mode switches on without any Save, yet Updated is already cleared in memory on
        // the next lines.
        box(window, "AutoLogon")->click();
        EXPECT_FALSE(updated->isChecked());
        EXPECT_FALSE(dm().settings().Communication.Updated) << "in memory before any Save";
        updated->click();
        EXPECT_FALSE(updated->isChecked()) << "ticking is undone while in server mode";
        EXPECT_FALSE(child<QSpinBox>(window, "Interval")->isEnabled());
        // Closing with reject, not Save: the file must still hold the old values.
        window.reject();
    }
    EXPECT_FALSE(dm().settings().Communication.Updated) << "Close keeps it";
    EXPECT_TRUE(storedBoolean("Communication", "Updated")) << "nothing was stored";
    EXPECT_FALSE(storedBoolean("ServerOptions", "AutoLogon"));
}

TEST_P(AppSettingsTest, FolmartFormatForcesThePluNumberAsArticleField) {
    // Format 0 with article field 1 shows the Articul button checked. After Save, FOLMART reads
    // back as 2 and the PLU number button as 0.
    dm().settings().Communication.ImportFormat = 0;
    dm().settings().Communication.ArticulField = 1;
    TFSetAlias window(dm());
    QRadioButton* articul = radio(window, "ArticulField", "Articul");
    QRadioButton* pluNumber = radio(window, "ArticulField", "PLU number");
    ASSERT_TRUE(articul->isChecked());
    articul->click();
    EXPECT_TRUE(articul->isChecked()) << "format 0 keeps the article";
    radio(window, "ImportFormat", "FOLMART")->click();
    EXPECT_TRUE(pluNumber->isChecked());
    // With FOLMART chosen, the click on Articul is undone and the PLU number stays checked.
    articul->click();
    EXPECT_TRUE(pluNumber->isChecked()) << "undone with format 2";
    EXPECT_EQ(save(window), QStringList{"Parameters succesfully saved"});
    EXPECT_EQ(storedInteger("Communication", "ImportFormat"), 2);
    EXPECT_EQ(storedInteger("Communication", "ArticulField"), 0);
}

TEST_P(AppSettingsTest, SaveStoresBoundedValuesAndKeepsTheIntervalOfAnUntickedCheck) {
    catalogue::CommunicationSettings& c = dm().settings().Communication;
    c.DelayBtwFiles = 25;
    c.Upload = true;
    c.UploadInterval = 45;
    c.SymbolCode = 7;
    c.FullUploadEvery = 100000;
    // Stored first with out-of-range values. The bounded 10 read back after Save can then only
    // come from the window writing its own value.
    ASSERT_TRUE(dm().settings().SaveCommunication());
    TFSetAlias window(dm());
    // The stored 25 shows as 10 and 100000 as 672, because the spin boxes bring them into their
    // range.
    EXPECT_EQ(child<QSpinBox>(window, "DelayBtwFiles")->value(), 10);
    EXPECT_EQ(child<QSpinBox>(window, "FullUploadEvery")->value(), 672);
    child<QSpinBox>(window, "FullUploadEvery")->setValue(48);
    box(window, "ChangedOnly")->setChecked(true);
    EXPECT_EQ(child<QSpinBox>(window, "UploadInterval")->value(), 45);
    // A stored SymbolCode of 7 selects the UTF-8 button.
    EXPECT_TRUE(radio(window, "SymbolCode", "Unicode UTF-8")->isChecked());

    // The click unticks Upload, and the disabled box then shows 0. Yet the saved UploadInterval
    // below stays 45, so an unticked check keeps its last interval in the file.
    box(window, "Upload")->click();
    EXPECT_FALSE(child<QSpinBox>(window, "UploadInterval")->isEnabled());
    EXPECT_EQ(child<QSpinBox>(window, "UploadInterval")->value(), 0);
    box(window, "Updated")->setChecked(true);
    child<QSpinBox>(window, "Interval")->setValue(99);
    radio(window, "SymbolCode", "DOS (CP-866)")->click();
    box(window, "ConfirmNewPlu")->setChecked(true);
    EXPECT_EQ(save(window), QStringList{"Parameters succesfully saved"});

    EXPECT_EQ(storedInteger("Communication", "DelayBtwFiles"), 10);
    EXPECT_FALSE(storedBoolean("Communication", "Upload"));
    EXPECT_EQ(storedInteger("Communication", "UploadInterval"), 45);
    EXPECT_EQ(storedInteger("Communication", "Interval"), 60) << "typed above the range";
    // The DOS (CP-866) button is stored as 0.
    EXPECT_EQ(storedInteger("Communication", "SymbolCode"), 0);
    EXPECT_TRUE(storedBoolean("Communication", "ConfirmNewPlu"));
    EXPECT_TRUE(storedBoolean("Communication", "ChangedOnly"));
    EXPECT_EQ(storedInteger("Communication", "FullUploadEvery"), 48);
    // Save restarts the refresh timer from the saved Interval in minutes: 60 × 60000 ms is one
    // hour.
    EXPECT_TRUE(dm().refreshTimer().isActive());
    EXPECT_EQ(dm().refreshTimer().interval(), 60 * 60000);
}

TEST_P(AppSettingsTest, AnUnwritableSettingsFileKeepsTheWindowAndItsInput) {
    TFSetAlias window(dm());
    child<QLineEdit>(window, "FileMask")->setText(QStringLiteral("*.csv"));
    // A folder where the file should be: every write is refused.
    const QString file = store().filePath();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    // Only the last text is pinned. Whatever boxes come before it are answered but not checked.
    const QStringList messages = save(window);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QStringLiteral("Error saving parameters"));
    EXPECT_NE(window.result(), QDialog::Accepted);
    // The typed mask survives the failed Save.
    EXPECT_EQ(child<QLineEdit>(window, "FileMask")->text(), QStringLiteral("*.csv"));
}

TEST_P(AppSettingsTest, DirectoryChangesAreStoredAtOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TFSetAlias window(dm());
    QString offered;
    // The chooser records the prompt text it is given and returns the temporary folder as the
    // user's choice.
    window.setFolderChooser([&](const QString&, const QString& text) {
        offered = text;
        return folder.path();
    });
    window.ChangeExchangeDirectory();
    // The prompt ends with a space.
    EXPECT_EQ(offered, QStringLiteral("Data exchange directory "));
    // The exchange directory is shown and already written to the file by ChangeExchangeDirectory
    // itself, with no Save.
    EXPECT_EQ(child<QLineEdit>(window, "INOUTDIR")->text(), folder.path());
    EXPECT_EQ(store().readString("Communication", "INOUTDIR").value, folder.path());

    QLineEdit* database = child<QLineEdit>(window, "BASEDIR");
    // With PostgreSQL the database field is disabled and the test ends here.
    if (engine() == catalogue::Engine::PostgreSQL) {
        EXPECT_FALSE(database->isEnabled()) << "a server database has no folder to move";
        return;
    }
    // An empty result is a cancelled choice, and the field must keep its old text.
    window.setFolderChooser([](const QString&, const QString&) { return QString(); });
    window.ChangeDatabaseDirectory();
    EXPECT_NE(database->text(), folder.path()) << "no folder chosen: nothing happens";

    window.setFolderChooser([&](const QString&, const QString&) { return folder.path(); });
    MessageBoxAnswerer answers({QMessageBox::Ok});
    // Moving the database writes both BASEDIR and NETDIR to the chosen folder. It keeps the
    // connection, and files appear in the folder.
    window.ChangeDatabaseDirectory();
    EXPECT_EQ(answers.texts, QStringList{"Operation completed succesfully"});
    EXPECT_EQ(database->text(), folder.path());
    EXPECT_EQ(store().readString("Communication", "BASEDIR").value, folder.path());
    EXPECT_EQ(store().readString("Communication", "NETDIR").value, folder.path());
    EXPECT_TRUE(dm().connected());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).size() > 0) << "a fresh database";
}

TEST_P(AppSettingsTest, MaintenanceRunsOnlyAfterYes) {
    TFSetAlias window(dm());
    {
        MessageBoxAnswerer answers({QMessageBox::No});
        // Answering No to the exclusive-mode question must show no second box.
        window.Maintain();
        EXPECT_EQ(answers.texts,
                  QStringList{"Operation possible in exclusive mode only!\rContinue?"});
    }
    // Yes to the question, then OK to the result box. The second text is the outcome.
    MessageBoxAnswerer answers({QMessageBox::Yes, QMessageBox::Ok});
    window.Maintain();
    // On failure, reportsText() is printed to show why.
    EXPECT_EQ(answers.texts.value(1), QStringLiteral("Operation completed successfully"))
        << reportsText();
    // The busy cursor is gone once Maintain returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
}

// Every group is in sight on a 1366 x 768 screen, whatever the language's
// texts make of the width.
TEST_P(AppSettingsTest, FitsASmallScreenWithoutScrollingInBothLanguages) {
    // The window's layout does not vary with the engine, so only the SQLite run checks it.
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "the window does not depend on the engine";
    for (const bool georgian : {false, true}) {
        SCOPED_TRACE(georgian ? "Georgian" : "Russian");
        // The window is built on a data module opened in the chosen language, so its texts and
        // widths are that language's.
        const auto localised = openIn(georgian);
        TFSetAlias window(*localised);
        window.show();
        QApplication::processEvents();
        // 1366 − 16 leaves 1350 pixels of width. 768 − 40 − 32 leaves 696 pixels of height.
        EXPECT_LE(window.width(), 1366 - 16) << "room for the window frame";
        EXPECT_LE(window.height(), 768 - 40 - 32) << "room for a panel and the title bar";
        auto* scroll = window.findChild<QScrollArea*>();
        // A scroll area is allowed only if neither of its scroll bars has anything to scroll.
        if (scroll) {
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        }
        saveScreenshot(window, georgian ? "ui-ka-app-settings.png" : "ui-ru-app-settings.png");
    }
}

TEST_P(AppSettingsTest, Screenshot) {
    TFSetAlias window(dm());
    saveScreenshot(window, "ui-app-settings.png");
}

TEST_P(AppSettingsTest, MainWindowOpensEachSettingsWindow) {
    // The main window with its settings actions, on the logged-in data module.
    TTreeForm main(dm(), TreeFormOptions{false, {}});
    main.show();
    const struct {
        const char* action;
        const char* title;
    } cases[] = {{"scalesPasswords", "Scale passwords"},
                 {"packersSettings", "Packers settings"},
                 {"markiratorsSettings", "Markirator settings"},
                 {"hi700Settings", "Настройки маркиратора HI-700"},
                 {"databaseSettings", "Common application parameters"}};
    for (const auto& c : cases) {
        // Each action is looked up by name and must be enabled for the logged-in user.
        QAction* action = main.action(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr) << c.action;
        EXPECT_TRUE(action->isEnabled()) << c.action;
        QString opened;
        // Queued before the trigger. The modal dialog's own event loop runs this timer, which
        // records the title and closes the dialog so that trigger() returns.
        QTimer::singleShot(0, [&] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                opened = window->windowTitle();
                window->close();
            }
        });
        action->trigger();
        // The titles are compared as UTF-8, one of them being in Russian.
        EXPECT_EQ(opened, QString::fromUtf8(c.title)) << c.action;
    }
    // Without scales the keyboard window stays closed after its warning.
    MessageBoxAnswerer answers({QMessageBox::Ok});
    // With no scales in the database, the action shows a single warning and opens no window.
    main.action(QStringLiteral("layouts"))->trigger();
    EXPECT_EQ(answers.texts, QStringList{"No scales in system"});
}

} // namespace

// Instantiates every TEST_P above once per database engine. GetParam() and engine() give that
// engine.
ZENDRA_ON_BOTH_ENGINES(AppSettingsTest);

} // namespace zendra::test

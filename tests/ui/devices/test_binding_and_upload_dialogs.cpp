// The binding dialog, the upload configuration, the upload object kinds and the
// two file choosers on a real database, with a screenshot of each window.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "catalogue/settings.h"
#include "platform/settings_store.h"
#include "ui/devices/binding_dialog.h"
#include "ui/devices/bmp_file_dialog.h"
#include "ui/devices/label_format_directory_dialog.h"
#include "ui/devices/upload_config_dialog.h"
#include "ui/devices/upload_objects_dialog.h"
#include "ui/widgets/keyboard_access.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace zendra::ui;
using zendra::catalogue::BindingKind;

namespace zendra::test {
namespace {

class DeviceDialogsTest : public UiTest {
protected:
    // Every test starts logged in; when the base setup failed or skipped the test, the login is
    // not attempted.
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    // Inserts a SETUP row for device `number` at 127.0.0.number. The name defaults to "Device N",
    // and Flag, UPLDBusy and UPLDActive start false, which the Flag count check later relies on.
    void addDevice(int number, int type, const QString& name = {}) {
        sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                           "UPLDActive) values (?, ?, ?, ?, 0, ?, ?, ?)"),
            {number, QStringLiteral("127.0.0.%1").arg(number), type,
             name.isEmpty() ? QStringLiteral("Device %1").arg(number) : name, false, false, false});
    }
    // One scale of each channel: a counter scale, a packer, a labeller, an SM-700.
    void mixedDevices() {
        // Numbers 1, 2, 3 and 5 with types 0, 3, 4 and 6; the dialogs list them in number order.
        addDevice(1, 0);
        addDevice(2, 3);
        addDevice(3, 4);
        addDevice(5, 6);
    }
    // Adds one WAAGLOAD row; the kind tags used here are 1 for label formats, 4 for logotypes, 10
    // for groups and 20 for pictures.
    void bind(int object, int device, int kind) {
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?, ?, ?)"),
            {object, device, kind});
    }
    // Sorted by device number, so the results compare equal to literal lists.
    QList<int> boundDevices(int object, int kind) {
        QList<int> devices;
        QSqlQuery query = sql(QStringLiteral("select WAGNum from WAAGLOAD where ObjNUM=? and "
                                             "ObjTAG=? order by WAGNum"),
                              {object, kind});
        while (query.next())
            devices << query.value(0).toInt();
        return devices;
    }
    // Finds the device's row through the dialog's own list and sets the check box in column 3. The
    // ASSERT ends only this helper, so a missing device shows up as a failure rather than stopping
    // the test.
    static void tick(TFSelWaag& dialog, int device, bool on) {
        const int row = int(dialog.listedDevices().indexOf(device));
        ASSERT_GE(row, 0) << device;
        dialog.grid()->item(row, 3)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static void save(TFSelWaag& dialog) {
        // Answers Ok to the confirmation and checks its text; answers collects the text of every
        // message box shown while it lives.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        dialog.button(QStringLiteral("save"))->click();
        EXPECT_EQ(answers.texts, QStringList{"Exit and save changes?"});
    }
};

TEST_P(DeviceDialogsTest, BindingDialogListsScalesOnlyExceptForGroupsAndTitlesEachKind) {
    mixedDevices();
    // Each case gives the expected title, the object label and the listed devices. Only groups
    // list the packer 2 and the labeller 3; every other kind lists just devices 1 and 5.
    const struct {
        BindingKind kind;
        const char* title;
        const char* label;
        QList<int> listed;
    } cases[] = {
        {BindingKind::Group, "Ling a commodity group to scales", "Cheese №7", {1, 2, 3, 5}},
        {BindingKind::Logotype, "Ling a logotype to scales", "Logotype # : Cheese", {1, 5}},
        {BindingKind::LabelFormat,
         "Ling a label format to scales",
         "Label format #: Cheese",
         {1, 5}},
        {BindingKind::ScrollMessage,
         "Ling a scrollmessage to scales",
         "Scrollmessage : Cheese",
         {1, 5}},
        {BindingKind::Picture, "Ling a picture to scales", "Cheese", {1, 5}},
        {BindingKind::PictureScroll,
         "Ling a picture scrolling to scales",
         "Scrolling #: Cheese",
         {1, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Object 7 named Cheese; as the cases show, the number appears in the label only for
        // groups.
        TFSelWaag dialog(dm(), c.kind, 7, QStringLiteral("Cheese"));
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog.objectLabel()->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(dialog.listedDevices(), c.listed);
    }
}

TEST_P(DeviceDialogsTest, SavingFollowsTheKindsRule) {
    mixedDevices();
    // These existing bindings must be replaced or kept by the saves below.
    bind(1, 5, 1);  // label format 1 on device 5
    bind(1, 5, 20); // picture 1 on device 5
    {
        TFSelWaag dialog(dm(), BindingKind::LabelFormat, 2, QStringLiteral("F2"));
        dialog.show();
        // Label format 2 on device 5 must displace label format 1 there when saved.
        tick(dialog, 5, true);
        save(dialog);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(boundDevices(2, 1), QList<int>{5});
    EXPECT_EQ(boundDevices(1, 1), QList<int>{}) << "one label format per device";
    {
        TFSelWaag dialog(dm(), BindingKind::Picture, 3, QStringLiteral("Picture 3"));
        dialog.show();
        tick(dialog, 5, true);
        save(dialog);
    }
    EXPECT_EQ(boundDevices(3, 20), QList<int>{5});
    EXPECT_EQ(boundDevices(1, 20), QList<int>{5}) << "pictures: any number per device";

    // A group: the marks shown are the stored bindings; Bind All reaches packers too.
    bind(4, 1, 10);
    TFSelWaag group(dm(), BindingKind::Group, 4, QStringLiteral("Milk"));
    group.show();
    // The dialog opens with the stored binding of group 4 to device 1 already marked.
    EXPECT_EQ(group.marked(), QSet<int>{1});
    group.button(QStringLiteral("bindAll"))->click();
    save(group);
    // Bind All marks every listed device, which for a group means all four.
    EXPECT_EQ(boundDevices(4, 10), (QList<int>{1, 2, 3, 5}));
    // A fresh dialog that is never shown still acts on its buttons; Unbind All clears the marks,
    // and the save then removes every binding of the group.
    TFSelWaag again(dm(), BindingKind::Group, 4, QStringLiteral("Milk"));
    again.button(QStringLiteral("unbindAll"))->click();
    EXPECT_TRUE(again.marked().isEmpty());
    save(again);
    EXPECT_TRUE(boundDevices(4, 10).isEmpty());
}

TEST_P(DeviceDialogsTest, CancelKeepsTheDialogAndItsMarksAndExitDiscardsThem) {
    mixedDevices();
    TFSelWaag dialog(dm(), BindingKind::Logotype, 9, QStringLiteral("Logo"));
    dialog.show();
    tick(dialog, 1, true);
    {
        // Cancel on the save confirmation leaves the dialog open with its marks and check boxes
        // intact, and writes nothing.
        MessageBoxAnswerer answers({QMessageBox::Cancel});
        dialog.button(QStringLiteral("save"))->click();
        EXPECT_EQ(answers.captions, QStringList{"Confirmation"});
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.marked(), QSet<int>{1});
    // Row 0 is device 1, the first device listed for logotypes.
    EXPECT_EQ(dialog.grid()->item(0, 3)->checkState(), Qt::Checked);
    EXPECT_TRUE(boundDevices(9, 4).isEmpty());
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // Exit asks whether to discard; Ok closes the dialog without writing anything.
        dialog.button(QStringLiteral("exit"))->click();
        EXPECT_EQ(answers.texts, QStringList{"Exit and discard changes?"});
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(boundDevices(9, 4).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from SETUP where Flag=?"), {true}).toInt(), 0)
        << "the ticks never reach the shared device table";
}

TEST_P(DeviceDialogsTest, UploadConfigurationStoresTicksAtOnceAndSelectsAll) {
    addDevice(1, 0, QStringLiteral("Counter"));
    addDevice(2, 3, QStringLiteral("Packer"));
    // USERCNF rows belong to one user each: this user gets devices 1 and 2, both inactive.
    const int user = dm().currentUser().number;
    for (int device : {1, 2})
        sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)"),
            {user, device, false});
    // Another user's active row for device 1 must survive every change made below.
    sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, 1, ?)"),
        {user + 100, true});
    TFUpldConf dialog(dm(), user);
    dialog.show();
    // Row 1 is device 2, so its name appears in column 2.
    ASSERT_EQ(dialog.grid()->rowCount(), 2) << "only the logged-in user's rows";
    EXPECT_EQ(dialog.grid()->item(1, 2)->text(), QStringLiteral("Packer"));
    // Column 1 is read-only.
    EXPECT_FALSE(dialog.grid()->item(0, 1)->flags() & Qt::ItemIsEditable);

    const auto active = [&](int device) {
        return value(QStringLiteral("select UPLDActive from USERCNF where USERID=? and "
                                    "ScaleNUM=?"),
                     {user, device})
            .toBool();
    };
    // Ticking column 4 writes UPLDActive for that device at once, without a save.
    dialog.grid()->item(1, 4)->setCheckState(Qt::Checked);
    EXPECT_TRUE(active(2));
    EXPECT_FALSE(active(1));
    // Select All and Unselect All write every row of this user and update the check boxes to
    // match.
    dialog.button(QStringLiteral("selectAll"))->click();
    EXPECT_TRUE(active(1));
    EXPECT_EQ(dialog.grid()->item(0, 4)->checkState(), Qt::Checked);
    dialog.button(QStringLiteral("unselectAll"))->click();
    EXPECT_FALSE(active(1));
    EXPECT_FALSE(active(2));
    EXPECT_TRUE(value(QStringLiteral("select UPLDActive from USERCNF where USERID=?"), {user + 100})
                    .toBool())
        << "another user's choice stays";
    // Save only closes the dialog; the values were already stored as they were ticked.
    dialog.button(QStringLiteral("save"))->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_P(DeviceDialogsTest, UploadObjectSwitchesAreShownAndSavedTogether) {
    // The dialog reads and writes these switches in the shared settings held by dm().
    catalogue::UPLDFilesSettings& switches = dm().settings().UPLDFiles;
    switches.SHP = true;
    switches.KBRD = false;
    switches.SYNC = false;
    {
        TFSendFile dialog(dm());
        dialog.show();
        EXPECT_TRUE(dialog.box(QStringLiteral("SHP"))->isChecked());
        EXPECT_FALSE(dialog.box(QStringLiteral("KBRD"))->isChecked());
        EXPECT_EQ(withoutMnemonic(dialog.box(QStringLiteral("SYNC"))->text()),
                  QStringLiteral("Синхр. времени"));
        dialog.box(QStringLiteral("SHP"))->setChecked(false);
        dialog.box(QStringLiteral("KBRD"))->setChecked(true);
        // Cancel closes without applying the changed boxes.
        dialog.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    }
    EXPECT_TRUE(switches.SHP) << "Cancel changes nothing";
    {
        TFSendFile dialog(dm());
        dialog.show();
        dialog.box(QStringLiteral("SHP"))->setChecked(false);
        dialog.box(QStringLiteral("KBRD"))->setChecked(true);
        dialog.box(QStringLiteral("SYNC"))->setChecked(true);
        // Save copies every box back into the settings and stores them, so a freshly loaded
        // Settings sees the same values, SYNC included.
        dialog.Save();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_FALSE(switches.SHP);
    EXPECT_TRUE(switches.KBRD);
    catalogue::Settings stored;
    stored.load();
    EXPECT_FALSE(stored.UPLDFiles.SHP) << "written to the settings store";
    EXPECT_TRUE(stored.UPLDFiles.KBRD);
    EXPECT_TRUE(stored.UPLDFiles.SYNC);
}

TEST_P(DeviceDialogsTest, LabelFormatDirectoryNeedsBothFilesAndBmpChooserGivesTheFullPath) {
    // The choosers touch no database, so running on one engine is enough.
    if (engine() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "no database involved";
    QTemporaryDir dir;
    const QString partial = dir.filePath(QStringLiteral("partial"));
    const QString complete = dir.filePath(QStringLiteral("complete"));
    for (const QString& folder : {partial, complete})
        ASSERT_TRUE(QDir().mkpath(folder));
    const auto touch = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("label\r\n");
    };
    // partial holds only F34.dat, while complete holds both F34.dat and F38.dat; a directory is
    // accepted only when both files are present.
    touch(partial + QStringLiteral("/F34.dat"));
    touch(complete + QStringLiteral("/F34.dat"));
    touch(complete + QStringLiteral("/F38.dat"));

    // A directory missing a file warns and reopens the picker; an empty pick cancels with no
    // result.
    const struct {
        QStringList picks; // what the user chooses, in turn ("" cancels)
        std::optional<QString> result;
        int warnings;
    } cases[] = {
        {{partial, ""}, std::nullopt, 1},
        {{partial, complete}, complete + QStringLiteral("/"), 1},
        {{complete}, complete + QStringLiteral("/"), 0},
        {{""}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picks.join(',').toStdString());
        QStringList picks = c.picks;
        QStringList starts;
        // The picker is injected: each call takes the next pick and records the directory the
        // picker opened at.
        LabelFormatDirectoryDialog chooser(
            texts(), nullptr, [&](QWidget*, const QString& caption, const QString& start) {
                EXPECT_EQ(caption, QStringLiteral("Select label format"));
                starts << start;
                return picks.takeFirst();
            });
        // Two Ok answers are queued, though at most one warning appears in these cases.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
        // An accepted directory comes back with a trailing slash.
        EXPECT_EQ(chooser.exec(), c.result);
        EXPECT_EQ(answers.texts.size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(answers.texts.first(),
                      QStringLiteral("No label format files found in this directory"));
        }
        if (c.picks.size() > 1) {
            // After a warning the picker reopens at the rejected directory.
            EXPECT_EQ(starts.last(), partial) << "opens again where the user was";
        }
    }

    QString filter;
    // The injected picker returns a path containing "..", and exec() gives it back normalised to
    // complete/logo.bmp; the shown filter is recorded as well.
    BmpFileDialog bmp(texts(), nullptr,
                      [&](QWidget*, const QString&, const QString&, const QString& shown) {
                          filter = shown;
                          return complete + QStringLiteral("/../complete/logo.bmp");
                      });
    EXPECT_EQ(bmp.exec(), complete + QStringLiteral("/logo.bmp"));
    EXPECT_EQ(filter, QStringLiteral("Graphics (*.bmp)"));
    BmpFileDialog back(
        texts(), nullptr,
        [](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
    // Cancelling the picker gives an empty string.
    EXPECT_EQ(back.exec(), QString());
}

TEST_P(DeviceDialogsTest, ScreenshotsOfTheBindingAndUploadDialogs) {
    // The screenshots are taken once, on the SQLite run.
    if (engine() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one picture each is enough";
    mixedDevices();
    bind(7, 1, 10);
    const int user = dm().currentUser().number;
    // Device 3 is the only inactive one, so the upload configuration picture shows both states.
    for (int device : {1, 2, 3, 5})
        sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (?, ?, ?)"),
            {user, device, device != 3});
    TFSelWaag binding(dm(), BindingKind::Group, 7, QStringLiteral("Cheese"));
    binding.show();
    saveScreenshot(binding, "ui-binding.png");
    TFUpldConf configuration(dm(), user);
    configuration.show();
    saveScreenshot(configuration, "ui-upload-config.png");
    TFSendFile objects(dm());
    objects.show();
    saveScreenshot(objects, "ui-upload-objects.png");
}

// Instantiates the TEST_P cases of this fixture; the engine() checks above keep the chooser and
// screenshot cases to the SQLite run.
ZENDRA_ON_BOTH_ENGINES(DeviceDialogsTest);

} // namespace
} // namespace zendra::test

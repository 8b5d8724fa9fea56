// The device list on a real database: the IP boxes and their check, the
// duplicate rules in their order, the type and head width lists, Add with the
// user configuration rows, Save, Delete, Purge PLU with the selected device,
// Unblock, the labeller marks, the held refresh, and a screenshot.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "ui/devices/devices_form.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class DeviceListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    std::unique_ptr<TFScales> openList(DevicesFormHooks hooks = {}) {
        auto list = std::make_unique<TFScales>(dm(), selected_, std::move(hooks));
        list->show();
        return list;
    }
    void addDeviceRow(int number, const QString& ip, int type, const QString& name, int width = 0) {
        sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                           "UPLDActive) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {number, ip, type, name, width, false, false, false});
    }
    static void typeIp(TFScales& list, const QStringList& parts) {
        for (int i = 0; i < 4; ++i)
            list.ipBox(i)->setText(parts.value(i));
    }
    // Add with the given fields; returns the texts of the boxes that opened.
    static QStringList add(TFScales& list, const QStringList& ip, const QString& name,
                           int type = 0) {
        typeIp(list, ip);
        list.nameField()->setText(name);
        list.typeList()->setCurrentIndex(type);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        list.button(QStringLiteral("add"))->click();
        return answers.texts;
    }
    qint64 devices() { return value(QStringLiteral("select count(*) from SETUP")).toLongLong(); }

    SelectedDevice selected_;
};

// Typing "1a9-2.5" leaves "192": the letter, dash and dot are dropped and the box stops after
// three digits, so the fourth digit 5 never lands.
TEST_P(DeviceListTest, IpBoxesTakeOnlyDigitsAndTheCheckRefusesBadAddresses) {
    auto list = openList();
    QTest::keyClicks(list->ipBox(0), QStringLiteral("1a9-2.5"));
    EXPECT_EQ(list->ipBox(0)->text(), QStringLiteral("192")) << "digits only, at most three";

    const QString invalid = QStringLiteral("Invalid IP adress format");
    // Four refused cases: a first part of 0, a last part of 0, a part of 256, and an empty second
    // box. Each must give the one format message and leave the SETUP count as it was. Only the
    // final, well-formed address is stored.
    const struct {
        QStringList ip;
        bool added;
    } cases[] = {
        {{"0", "168", "0", "10"}, false},   {{"127", "168", "0", "0"}, false},
        {{"127", "256", "0", "10"}, false}, {{"127", "", "0", "10"}, false},
        {{"127", "168", "0", "10"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.join('.').toStdString());
        const qint64 before = devices();
        const QStringList boxes = add(*list, c.ip, QStringLiteral("Scale ") + c.ip.join('.'));
        EXPECT_EQ(boxes, c.added ? QStringList() : QStringList{invalid});
        EXPECT_EQ(devices(), before + (c.added ? 1 : 0));
    }
    // The device number comes from the fourth box, here 10, while the IP column holds the four
    // parts joined with dots.
    EXPECT_EQ(value(QStringLiteral("select IP from SETUP where NUM=10")).toString(),
              QStringLiteral("127.168.0.10"));
}

TEST_P(DeviceListTest, DuplicatesAreRefusedInTheirOrderAndNothingIsStored) {
    // An existing device 10 named Front is the target every case collides with.
    addDeviceRow(10, QStringLiteral("127.0.0.10"), 0, QStringLiteral("Front"));
    auto list = openList();
    const struct {
        QStringList ip;
        const char* name;
        const char* message;
    } cases[] = {
        {{"127", "0", "0", "10"}, "Front", "Duplicate scale number"}, // IP first
        {{"127", "0", "1", "11"}, "Front", "Duplicate scale name"},
        {{"127", "168", "0", "10"}, "Back", "Duplicate scale number"},
        {{"127", "168", "0", "010"}, "Back", "Duplicate scale number"}, // another text, number 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip.join('.').toStdString());
        EXPECT_EQ(add(*list, c.ip, QString::fromUtf8(c.name)),
                  QStringList{QString::fromUtf8(c.message)});
    }
    // None of the four adds stored a device, and none created the per-user configuration rows that
    // a successful Add writes.
    EXPECT_EQ(devices(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from USERCNF")).toInt(), 0);
}

TEST_P(DeviceListTest, RowsShowTheirTypeAndHeadWidthAndTheFourthBoxShowsTheNumber) {
    addDeviceRow(3, QStringLiteral("127.0.0.003"), 13, QStringLiteral("Big"));
    addDeviceRow(4, QStringLiteral("127.0.0.4"), 14, QStringLiteral("Old"));
    addDeviceRow(5, QStringLiteral("127.0.0.5"), 3, QStringLiteral("Packer"), 60);
    addDeviceRow(6, QStringLiteral("127.0.0.6"), 12, QStringLiteral("Hi"), 75);
    addDeviceRow(7, QStringLiteral("127.0.0.7"), 40, QStringLiteral("Odd"), 60);
    auto list = openList();
    const struct {
        int row;
        const char* typeText;
        bool headShown;
        const char* width;
        const char* fourthBox;
    } cases[] = {
        {0, "SM5100BS72", false, "75", "3"}, {1, "SM500(1793)", false, "75", "4"},
        {2, "Packer]", true, "60", "5"},     {3, "HI700", true, "75", "6"},
        {4, "Pole", false, "75", "7"}, // unknown type code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        list->grid()->setCurrentCell(c.row, 0);
        EXPECT_EQ(list->typeList()->currentText(), QString::fromUtf8(c.typeText));
        EXPECT_EQ(list->headWidthShown(), c.headShown);
        EXPECT_EQ(list->headWidthList()->currentText(), QString::fromUtf8(c.width));
        EXPECT_EQ(list->ipBox(3)->text(), QString::fromUtf8(c.fourthBox));
    }
    // Moving the current cell writes the row's device into selected_, so after the loop it holds
    // the last row visited, device 7.
    EXPECT_EQ(selected_.number(), 7);
    // Choosing a type shows the head width list by the same set of types.
    for (int type = 0; type <= 14; ++type) {
        list->typeList()->setCurrentIndex(type);
        EXPECT_EQ(list->headWidthShown(), type == 3 || type == 4 || type == 7 || type == 12)
            << type;
    }
}

TEST_P(DeviceListTest, AddStoresTheDeviceUntickedForEveryUserAndSaveChangesIt) {
    // A second user makes the USERCNF check meaningful: Add must write one row per user, not just
    // for the logged-in one.
    sql(QStringLiteral("insert into USERS (USERID, UserName, UserLogin, UserGrants) values "
                       "(40, 'Clerk', 'clerk', 0)"));
    auto list = openList();
    // Index 1 of the width list is 60. It is chosen before Add with type 12, a type that shows the
    // list, so the 60 is stored.
    list->headWidthList()->setCurrentIndex(1); // 60
    EXPECT_TRUE(add(*list, {"127", "0", "0", "12"}, QStringLiteral("Hi"), 12).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select HDWidth from SETUP where NUM=12")).toInt(), 60);
    const qint64 users = value(QStringLiteral("select count(*) from USERS")).toLongLong();
    EXPECT_EQ(value(QStringLiteral("select count(*) from USERCNF where ScaleNUM=12 and "
                                   "UPLDActive=?"),
                    {false})
                  .toLongLong(),
              users);
    EXPECT_EQ(value(QStringLiteral("select count(*) from ScaleKbrd where Num=12")).toInt(), 1);
    // The grid is refilled after Add, so the new device appears as its only row.
    EXPECT_EQ(list->grid()->rowCount(), 1);

    // Save: name, type and width of the current row; the address stays.
    sql(QStringLiteral("update SETUP set UPLDBusy=? where NUM=12"), {true});
    list->nameField()->setText(QStringLiteral("Renamed"));
    // Type 0 hides the head width list, so Save stores a width of 0 rather than the 60 chosen
    // earlier.
    list->typeList()->setCurrentIndex(0);
    // Editing the third box does not change the stored address; Save writes only name, type and
    // width.
    list->ipBox(2)->setText(QStringLiteral("9"));
    list->button(QStringLiteral("save"))->click();
    EXPECT_EQ(value(QStringLiteral("select Name from SETUP where NUM=12")).toString(), "Renamed");
    EXPECT_EQ(value(QStringLiteral("select HDWidth from SETUP where NUM=12")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select IP from SETUP where NUM=12")).toString(), "127.0.0.12");
    EXPECT_FALSE(value(QStringLiteral("select UPLDBusy from SETUP where NUM=12")).toBool());

    // Save checks the boxes first.
    list->ipBox(0)->setText(QStringLiteral("0"));
    list->nameField()->setText(QStringLiteral("Not stored"));
    MessageBoxAnswerer answers({QMessageBox::Ok});
    list->button(QStringLiteral("save"))->click();
    EXPECT_EQ(answers.texts, QStringList{"Invalid IP adress format"});
    EXPECT_EQ(value(QStringLiteral("select Name from SETUP where NUM=12")).toString(), "Renamed");
}

TEST_P(DeviceListTest, DeleteAsksAndRemovesTheDeviceWithItsRows) {
    auto list = openList();
    ASSERT_TRUE(add(*list, {"127", "0", "0", "21"}, QStringLiteral("A")).isEmpty());
    ASSERT_TRUE(add(*list, {"127", "0", "0", "22"}, QStringLiteral("B")).isEmpty());
    // A loading row tied to device 21 checks that Delete also clears WAAGLOAD, besides the rows
    // Add created.
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 21, 10)"));
    // Row 0 is device 21, the first one added.
    list->grid()->setCurrentCell(0, 0);
    {
        // Answering No must leave both devices in place.
        MessageBoxAnswerer answers({QMessageBox::No});
        list->button(QStringLiteral("delete"))->click();
        EXPECT_EQ(answers.texts, QStringList{"Are you sure you want to delete scale?"});
    }
    EXPECT_EQ(devices(), 2);
    {
        MessageBoxAnswerer answers({QMessageBox::Yes});
        list->button(QStringLiteral("delete"))->click();
    }
    EXPECT_EQ(devices(), 1);
    // Each table that held rows for device 21 must be empty of them after the confirmed delete.
    for (const char* table :
         {"WAAGLOAD where WAGNum=21", "USERCNF where ScaleNUM=21", "ScaleKbrd where Num=21"})
        EXPECT_EQ(value(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(), 0)
            << table;
    EXPECT_EQ(list->grid()->rowCount(), 1);
}

TEST_P(DeviceListTest, PurgePluAsksThenClearsTheLabellerMarksAndStartsTheJobForTheRow) {
    // Two type-4 devices each carry one PLU mark, so the test can show that only the selected
    // device's mark goes.
    addDeviceRow(4, QStringLiteral("127.0.0.4"), 4, QStringLiteral("Labeller"));
    addDeviceRow(6, QStringLiteral("127.0.0.6"), 4, QStringLiteral("Other"));
    for (int scale : {4, 6})
        sql(QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values (1, ?)"), {scale});
    int purges = 0;
    // The first hook counts purge jobs started; the second hook is left empty.
    auto list = openList({[&] { ++purges; }, {}});
    list->grid()->setCurrentCell(0, 0);
    {
        // On No, neither the hook nor the marks are touched.
        MessageBoxAnswerer answers({QMessageBox::No});
        list->button(QStringLiteral("purgePlu"))->click();
        EXPECT_EQ(answers.texts, QStringList{"Purge PLU in current scale?"});
    }
    EXPECT_EQ(purges, 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from plu2mark")).toInt(), 2);
    {
        MessageBoxAnswerer answers({QMessageBox::Yes});
        list->button(QStringLiteral("purgePlu"))->click();
    }
    // On Yes the hook runs once and selected_ holds the current row's number and type (4 and 4).
    // Only device 4's mark is removed, leaving device 6's.
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(selected_.number(), 4);
    EXPECT_EQ(selected_.type(), 4);
    EXPECT_EQ(value(QStringLiteral("select SCALE from plu2mark")).toInt(), 6) << "only its own";

    // Reset marks clears the marks of every device, including device 6's remaining one.
    list->button(QStringLiteral("resetMarks"))->click();
    EXPECT_EQ(value(QStringLiteral("select count(*) from plu2mark")).toInt(), 0);
}

TEST_P(DeviceListTest, UnblockClearsEveryBusyMarkAndTheRefreshIsHeldWhileOpen) {
    addDeviceRow(1, QStringLiteral("127.0.0.1"), 0, QStringLiteral("A"));
    addDeviceRow(2, QStringLiteral("127.0.0.2"), 0, QStringLiteral("B"));
    sql(QStringLiteral("update SETUP set UPLDBusy=?"), {true});
    // The refresh settings are applied before the list opens, so the test can show that opening
    // the list stops the refresh timer and closing it starts the timer again.
    dm().settings().Communication.Updated = true;
    dm().applyRefreshSettings();
    int closed = 0;
    // Only the second hook is set; it counts how often the list reports its close.
    auto list = openList({{}, [&] { ++closed; }});
    EXPECT_FALSE(dm().refreshTimer().isActive());
    list->button(QStringLiteral("unblock"))->click();
    // Unblock clears UPLDBusy on both devices, not just the current row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from SETUP where UPLDBusy=?"), {true}).toInt(),
              0);
    list->button(QStringLiteral("close"))->click();
    EXPECT_TRUE(dm().refreshTimer().isActive());
    EXPECT_EQ(closed, 1) << "the main window refills its property list";
}

TEST_P(DeviceListTest, ScreenshotOfTheDeviceList) {
    // The picture is taken on SQLite only.
    if (engine() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one picture is enough";
    addDeviceRow(1, QStringLiteral("127.0.0.1"), 0, QStringLiteral("Counter scale"));
    addDeviceRow(2, QStringLiteral("127.0.0.2"), 3, QStringLiteral("Packer line 1"), 60);
    addDeviceRow(3, QStringLiteral("127.0.0.3"), 12, QStringLiteral("HI-700 labeller"), 75);
    auto list = openList();
    // Row 1 is the packer, so the picture shows the head width list.
    list->grid()->setCurrentCell(1, 0);
    saveScreenshot(*list, "ui-devices.png");
}

ZENDRA_ON_BOTH_ENGINES(DeviceListTest);

} // namespace
} // namespace zendra::test

// The device list, keyboard layouts, labeller marks, label formats and the
// look-ups of the catalogue.
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/label_format_files.h"

#include <QDir>
#include <QFile>

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

TEST(DeviceIp, NumberIsTheFourthPartOfAValidAddress) {
    struct Case {
        const char* ip;
        std::optional<int> number;
    } cases[] = {
        {"192.168.0.10", 10},  {"127.0.0.255", 255},
        {"192.168.0.010", 10}, {"1.0.0.1", 1},
        {"0.168.0.10", {}},    {"192.168.0.0", {}},
        {"192.256.0.10", {}},  {"192..0.10", {}},
        {"1.2.3", {}},         {"1.2.3.4.5", {}},
        {" 1.2.3.4", {}},      {"1.2.3.+4", {}},
        {"1.2.3.1000", {}},    {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deviceNumberFromIp(QLatin1String(c.ip)), c.number) << c.ip;
}

class DevicesTest : public CatalogueOpsTest {};

TEST_P(DevicesTest, AddDeviceChecksDuplicatesAndAddsItsRows) {
    sql(QStringLiteral("insert into USERS (USERID, UserName, UserGrants) values (1, 'a', 1), "
                       "(2, 'b', 0)"));
    const Devices& devices = ops().devices;
    EXPECT_EQ(devices.AddDevice(QStringLiteral("127.0.0.10"), 3, QStringLiteral("Packer"), 60),
              AddDeviceResult::Added);
    EXPECT_EQ(devices.AddDevice(QStringLiteral("127.0.0.11"), 0, QStringLiteral("Scale"), 60),
              AddDeviceResult::Added);

    struct Case {
        const char* ip;
        const char* name;
        AddDeviceResult result;
    } refusals[] = {
        {"127.0.0.0", "X", AddDeviceResult::InvalidIp},
        {"127.0.0.10", "X", AddDeviceResult::DuplicateIp},
        {"127.0.1.12", "Scale", AddDeviceResult::DuplicateName},
        {"127.0.1.10", "X", AddDeviceResult::DuplicateNumber},
        {"127.0.0.010", "X", AddDeviceResult::DuplicateNumber},
    };
    for (const Case& c : refusals)
        EXPECT_EQ(devices.AddDevice(QLatin1String(c.ip), 0, QLatin1String(c.name), 75), c.result)
            << c.ip;
    EXPECT_EQ(devices.AddDevice(QStringLiteral("127.0.0.12"), 15, QStringLiteral("X"), 75),
              AddDeviceResult::InvalidType);

    const auto list = devices.ListDevices();
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ((*list)[0].headWidth, 60) << "packers keep their head width";
    EXPECT_EQ((*list)[1].headWidth, 0) << "scales have none";
    EXPECT_EQ(count(QStringLiteral("USERCNF"), QStringLiteral("UPLDActive=?"), {false}), 4);
    EXPECT_EQ(count(QStringLiteral("ScaleKbrd")), 2);
    EXPECT_EQ(
        count(QStringLiteral("SETUP"), QStringLiteral("UPLDBusy=? and Flag=?"), {false, false}), 2);

    ASSERT_TRUE(devices.SetUploadActive(2, 11, true));
    ASSERT_TRUE(devices.SetUploadActive(3, 10, true)); // a user without rows gets one
    EXPECT_EQ(devices.ActiveDevices(2), QList<int>{11});
    EXPECT_EQ(devices.ActiveDevices(3), QList<int>{10});
    ASSERT_TRUE(devices.SetUploadActive(2, 11, false));
    EXPECT_EQ(devices.ActiveDevices(2), QList<int>{});
}

TEST_P(DevicesTest, FailedInsertLeavesNoHalfDevice) {
    sql(QStringLiteral("drop table ScaleKbrd"));
    EXPECT_EQ(ops().devices.AddDevice(QStringLiteral("127.0.0.10"), 0, QStringLiteral("S"), 75),
              AddDeviceResult::Failed);
    EXPECT_EQ(count(QStringLiteral("SETUP")), 0);
    ASSERT_EQ(errors().reports().size(), 1u);
    EXPECT_EQ(errors().reports()[0].summary, QStringLiteral("Working with layouts table"));
}

TEST_P(DevicesTest, KeyboardLayoutKeys) {
    const KeyboardLayouts& layouts = ops().keyboardLayouts;
    ASSERT_TRUE(layouts.CreateLayout(4));
    ASSERT_TRUE(layouts.CreateLayout(4)); // exists: unchanged
    EXPECT_EQ(count(QStringLiteral("ScaleKbrd")), 1);
    EXPECT_TRUE(layouts.AssignKey(4, 1, 1234, false));
    EXPECT_TRUE(layouts.AssignKey(4, 120, 7, true));
    EXPECT_TRUE(layouts.SetOperatorKey(4, true));
    EXPECT_FALSE(layouts.AssignKey(4, 0, 1, false));
    EXPECT_FALSE(layouts.AssignKey(4, 121, 1, false));
    EXPECT_FALSE(layouts.AssignKey(5, 1, 1, false)) << "no layout";
    QSqlQuery row = sql(QStringLiteral("select Key1, Key120, OPER_KEY, Key100 from ScaleKbrd"));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 1234);
    EXPECT_EQ(row.value(1).toInt(), 10000007);
    EXPECT_TRUE(row.value(2).toBool());
    EXPECT_EQ(row.value(3).toInt(), 0);
}

TEST_P(DevicesTest, LabellerMarks) {
    for (const auto& [plu, device] : {std::pair{1, 5}, {9, 5}, {9, 6}, {3, 6}})
        sql(QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values (?, ?)"), {plu, device});
    const LabellerMarks& marks = ops().labellerMarks;
    ASSERT_TRUE(marks.ClearMarks(6)); // labeller 6 only
    EXPECT_EQ(count(QStringLiteral("plu2mark"), QStringLiteral("PLUNUMBER=9")), 1);
    EXPECT_EQ(count(QStringLiteral("plu2mark"), QStringLiteral("SCALE=5")), 2);
    ASSERT_TRUE(marks.ClearAllMarks());
    EXPECT_EQ(count(QStringLiteral("plu2mark")), 0);
}

TEST_P(DevicesTest, SentMarksAreAddedOnceInGroupsOfAnySize) {
    sql(QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values (5, 7)"));
    std::vector<std::int64_t> plus;
    for (std::int64_t plu = 1; plu <= 600; ++plu) // more than one group of rows
        plus.push_back(plu);
    const LabellerMarks& marks = ops().labellerMarks;
    ASSERT_TRUE(marks.MarkSent(7, plus));
    ASSERT_TRUE(marks.MarkSent(7, {5, 600}));
    EXPECT_EQ(count(QStringLiteral("plu2mark"), QStringLiteral("SCALE=7")), 600);
    EXPECT_EQ(count(QStringLiteral("plu2mark"), QStringLiteral("SCALE<>7")), 0);
}

TEST_P(DevicesTest, LabelFormatsFromDirectories) {
    const QString dir = environment().root() + QStringLiteral("/format");
    QDir().mkpath(dir);
    const auto write = [&dir](const char* name, const QByteArray& content) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    write("F34.dat", "0000340100AB\r\n00003401");
    EXPECT_FALSE(isLabelFormatDirectory(dir));
    EXPECT_EQ(ops().labelFormats.AddLabelFormat(0, dir, QStringLiteral("Half")), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("LFormat")), 0);
    write("F38.dat", "0000380100\n");

    const auto texts = readLabelFormatDirectory(dir);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->format34, QStringLiteral("0000340100AB\r\n00003401\r\n"));
    EXPECT_EQ(texts->format38, QStringLiteral("0000380100\r\n"));

    EXPECT_EQ(ops().labelFormats.AddLabelFormat(4, dir, QStringLiteral("Big")), 5);
    EXPECT_EQ(ops().labelFormats.AddLabelFormat(5, dir, QStringLiteral("Small")), 6);
    EXPECT_EQ(value(QStringLiteral("select LFormat38Text from LFormat where ID=5")).toString(),
              QStringLiteral("0000380100\r\n"));
    write("F38.dat", "0000380200\r\n");
    ASSERT_TRUE(ops().labelFormats.UpdateLabelFormat(5, dir, QStringLiteral("Bigger")));
    EXPECT_EQ(value(QStringLiteral("select Name from LFormat where ID=5")).toString(),
              QStringLiteral("Bigger"));
    EXPECT_EQ(value(QStringLiteral("select LFormat38Text from LFormat where ID=5")).toString(),
              QStringLiteral("0000380200\r\n"));

    EXPECT_EQ(ops().labelFormats.NextLabelFormat(5)->name, QStringLiteral("Small"));
    EXPECT_EQ(ops().labelFormats.PreviousLabelFormat(6)->id, 5);
    EXPECT_FALSE(ops().labelFormats.NextLabelFormat(6).has_value());
    EXPECT_FALSE(ops().labelFormats.PreviousLabelFormat(5).has_value());
}

TEST_P(DevicesTest, LookUps) {
    addDevice(3, 0);
    addDevice(1, 4); // a labeller
    addDevice(2, 1);
    addDepartment(4);
    addGroup(6, 4);
    addPlu(77, 6, QStringLiteral("Tea"));
    sql(QStringLiteral("update TPLU set COMMODITY2='bag', COMMODITY3=null where PLUNUMBER=77"));
    sql(QStringLiteral("insert into RecR (TareTab, WghTare, Name) values ('2', '15', 'Tray')"));
    sql(QStringLiteral("insert into ScaleOpers (ID, NAME, STARTPLU, ENDPLU) values (1, 'Zoe', 1, "
                       "9), (2, 'Ann', 1, 9)"));
    const Lookups& lookups = ops().lookups;

    EXPECT_EQ(lookups.TareText(2), QStringLiteral("Tray 15 г"));
    EXPECT_EQ(lookups.TareText(3), QStringLiteral("Нет тары"));
    EXPECT_EQ(lookups.DeviceNumberByName(QStringLiteral("Device 2")), 2);
    EXPECT_EQ(lookups.DeviceNumberByName(QStringLiteral("device 2")), std::nullopt);
    EXPECT_EQ(lookups.DeviceNames(),
              (QStringList{QStringLiteral("Device 1"), QStringLiteral("Device 2"),
                           QStringLiteral("Device 3")}));
    const auto scales = lookups.ScaleNames();
    ASSERT_TRUE(scales.has_value());
    EXPECT_EQ(scales->size(), 2);
    EXPECT_EQ(scales->first().second, 2);
    EXPECT_EQ(lookups.DeviceNameAndIpByNumber(3).ip, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(lookups.DeviceNameAndIpByNumber(9).name, QStringLiteral(" "));
    EXPECT_EQ(lookups.DeviceNameAndIpByNumber(9).ip, QStringLiteral(" "));
    EXPECT_TRUE(lookups.IpInUse(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(lookups.IpInUse(QStringLiteral("127.0.0.01")));
    EXPECT_EQ(lookups.DepartmentName(4), QStringLiteral("Dept 4"));
    EXPECT_EQ(lookups.GroupName(6), QStringLiteral("Group 6"));
    EXPECT_EQ(lookups.PluName(77), QStringLiteral("Teabag"));
    EXPECT_EQ(lookups.OperatorNames(), (QStringList{QStringLiteral("Ann"), QStringLiteral("Zoe")}));
    EXPECT_EQ(lookups.DepartmentOfGroup(6), 4);
    EXPECT_EQ(lookups.DepartmentOfGroup(7), std::nullopt);
    EXPECT_TRUE(lookups.ObjectExists(BindingKind::Group, 6));
    EXPECT_FALSE(lookups.ObjectExists(BindingKind::Logotype, 6));

    sql(QStringLiteral("delete from SETUP where Type <> 4"));
    EXPECT_EQ(lookups.ScaleNames(), std::nullopt) << "labellers only";
}

ZENDRA_ON_BOTH_ENGINES(DevicesTest);

} // namespace
} // namespace zendra::test

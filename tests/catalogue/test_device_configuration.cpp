// Changing a device from the device list, a user's upload configuration with the
// device fields beside each row, and the monitor's reads of the device table.
#include "catalogue_ops_fixture.h"

#include "catalogue/monitor_device_source.h"

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

class DeviceConfigurationTest : public CatalogueOpsTest {
protected:
    void addUser(int id) {
        sql(QStringLiteral("insert into USERS (USERID, UserName, UserGrants) values (?, ?, 0)"),
            {id, QStringLiteral("user %1").arg(id)});
    }
};

TEST_P(DeviceConfigurationTest, UpdateKeepsAddressAndStoresHeadWidthOnlyForTypesWithAHead) {
    addDevice(5);
    sql(QStringLiteral("update SETUP set UPLDBusy=? where NUM=5"), {true});
    const struct {
        int type;
        int width;
        int stored;
    } cases[] = {{3, 60, 60}, {4, 75, 75}, {7, 60, 60}, {12, 60, 60}, {0, 60, 0}, {13, 75, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(ops().devices.UpdateDevice(5, c.type, QStringLiteral("Renamed"), c.width));
        EXPECT_EQ(value(QStringLiteral("select HDWidth from SETUP where NUM=5")).toInt(), c.stored);
        EXPECT_EQ(value(QStringLiteral("select Type from SETUP where NUM=5")).toInt(), c.type);
    }
    EXPECT_EQ(value(QStringLiteral("select Name from SETUP where NUM=5")).toString(), "Renamed");
    EXPECT_EQ(value(QStringLiteral("select IP from SETUP where NUM=5")).toString(), "127.0.0.5");
    EXPECT_FALSE(value(QStringLiteral("select UPLDBusy from SETUP where NUM=5")).toBool());

    EXPECT_FALSE(ops().devices.UpdateDevice(6, 0, QStringLiteral("X"), 75)) << "no such device";
    EXPECT_FALSE(ops().devices.UpdateDevice(5, 15, QStringLiteral("X"), 75)) << "no such type";
    EXPECT_EQ(value(QStringLiteral("select Name from SETUP where NUM=5")).toString(), "Renamed");
}

TEST_P(DeviceConfigurationTest, UploadConfigurationListsTheUsersRowsWithTheirDevices) {
    addUser(1);
    addUser(2);
    ASSERT_EQ(ops().devices.AddDevice(QStringLiteral("127.0.0.9"), 3, QStringLiteral("Packer"), 60),
              AddDeviceResult::Added);
    ASSERT_EQ(ops().devices.AddDevice(QStringLiteral("127.0.0.4"), 0, QStringLiteral("Pole"), 75),
              AddDeviceResult::Added);
    // A row whose device has gone shows blanks instead of failing.
    sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, 77, ?)"),
        {true});

    auto rows = ops().devices.UploadConfiguration(1);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3);
    EXPECT_EQ(rows->at(0).device, 4);
    EXPECT_EQ(rows->at(0).ip, "127.0.0.4");
    EXPECT_EQ(rows->at(0).name, "Pole");
    EXPECT_FALSE(rows->at(0).active) << "a new device is unticked";
    EXPECT_EQ(rows->at(1).type, 3);
    EXPECT_EQ(rows->at(2).device, 77);
    EXPECT_EQ(rows->at(2).ip, " ");

    ASSERT_TRUE(ops().devices.SetAllUploadActive(1, true));
    // The lists are held here: a range over a temporary optional's value dangles.
    const auto first = ops().devices.UploadConfiguration(1);
    ASSERT_TRUE(first);
    for (const UploadConfigurationRow& row : *first)
        EXPECT_TRUE(row.active) << row.device;
    const auto second = ops().devices.UploadConfiguration(2);
    ASSERT_TRUE(second);
    for (const UploadConfigurationRow& row : *second)
        EXPECT_FALSE(row.active) << "another user's rows stay: " << row.device;
    ASSERT_TRUE(ops().devices.SetAllUploadActive(1, false));
    EXPECT_EQ(ops().devices.ActiveDevices(1)->size(), 0);
}

TEST_P(DeviceConfigurationTest, MonitorSourceReadsDevicesAndBusyMarksOnItsOwnConnection) {
    addDevice(8);
    addDevice(2);
    sql(QStringLiteral("update SETUP set UPLDBusy=? where NUM=8"), {true});
    CatalogueMonitorSource source(database());
    const auto devices = source.devices();
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 2);
    EXPECT_EQ(devices->at(0).number, 2);
    EXPECT_EQ(devices->at(0).ip, "127.0.0.2");
    EXPECT_EQ(devices->at(1).name, "Device 8");
    EXPECT_TRUE(source.isBusy(8));
    EXPECT_FALSE(source.isBusy(2));
    EXPECT_FALSE(source.isBusy(99));

    sql(QStringLiteral("drop table SETUP"));
    EXPECT_FALSE(source.devices());
    EXPECT_THROW(source.isBusy(8), std::exception);
}

ZENDRA_ON_BOTH_ENGINES(DeviceConfigurationTest);

} // namespace
} // namespace zendra::test

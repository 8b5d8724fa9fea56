// What the scales acknowledged of their PLU lists, on both engines: stored,
// replaced and forgotten per device; never trusted for a device that has since
// changed address or type; dropped by every change of the device list that may
// leave its PLU file other than recorded.
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/record_digests.h"

#include <functional>

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

class RecordDigestsTest : public CatalogueOpsTest {
protected:
    DeviceRecordDigests digests() { return DeviceRecordDigests(connection().db()); }
    static DeviceRecordDigests::Device device(int number, int type = 0) {
        return {number, QStringLiteral("127.0.0.%1").arg(number), type};
    }
    // Digests of PLUs 1 to 3 for the device.
    void acknowledgeThree(int number, int type = 0) {
        digests().store(device(number, type), {{1, "d1"}, {2, "d2"}, {3, "d3"}});
    }
    std::size_t held(int number, int type = 0) {
        return digests().load(device(number, type)).size();
    }
};

TEST_P(RecordDigestsTest, StoredReplacedAndForgottenPerDevice) {
    acknowledgeThree(5);
    acknowledgeThree(6);
    digests().store(device(5), {{2, "new"}, {4, "d4"}});
    digests().forget(5, {1, 99});

    const DeviceRecordDigests::Digests five = digests().load(device(5));
    EXPECT_EQ(five, (DeviceRecordDigests::Digests{{2, "new"}, {3, "d3"}, {4, "d4"}}));
    EXPECT_EQ(held(6), 3u);

    // More rows than one statement carries.
    std::vector<std::pair<int, QByteArray>> many;
    std::vector<int> numbers;
    for (int plu = 1000; plu < 1400; ++plu) {
        many.emplace_back(plu, QByteArray::number(plu));
        numbers.push_back(plu);
    }
    digests().store(device(7), many);
    EXPECT_EQ(held(7), 400u);
    digests().forget(7, numbers);
    EXPECT_EQ(held(7), 0u);

    digests().dropAll();
    EXPECT_EQ(count(QStringLiteral("DeviceRecordDigests")), 0);
}

TEST_P(RecordDigestsTest, RowsOfAnotherAddressOrTypeAreDroppedUnread) {
    acknowledgeThree(5);
    EXPECT_EQ(digests().load({5, QStringLiteral("127.0.1.5"), 0}).size(), 0u);
    EXPECT_EQ(count(QStringLiteral("DeviceRecordDigests")), 0);
    acknowledgeThree(5);
    EXPECT_EQ(held(5, 6), 0u);
    // Gone, not hidden: going back to the old type finds nothing either.
    EXPECT_EQ(held(5, 0), 0u);
}

// Lists longer than one statement's worth of bound rows, and the age check that
// rides in the read: one record acknowledged before the period makes none trusted.
TEST_P(RecordDigestsTest, LongListsAndTheAgeOfTheOldestRecord) {
    const QDateTime earlier(QDate(2026, 5, 1), QTime(8, 0));
    const QDateTime later(QDate(2026, 5, 3), QTime(8, 0));
    std::vector<std::pair<int, QByteArray>> many;
    std::vector<int> firstHalf;
    for (int plu = 1; plu <= 400; ++plu) {
        many.emplace_back(plu, "d" + QByteArray::number(plu));
        if (plu <= 200)
            firstHalf.push_back(plu);
    }
    digests().store(device(7), many, later);
    digests().forget(7, firstHalf);
    const DeviceRecordDigests::Digests left = digests().load(device(7));
    ASSERT_EQ(left.size(), 200u);
    EXPECT_EQ(left.at(201), "d201");
    EXPECT_EQ(left.at(400), "d400");

    digests().store(device(7), {{1, "old"}}, earlier);
    struct Case {
        const char* name;
        QDateTime confirmedSince;
        std::size_t trusted;
    };
    for (const Case& c : {Case{"no period", QDateTime(), 201u},
                          Case{"all confirmed since", earlier.addSecs(-60), 201u},
                          Case{"one confirmed before", earlier.addSecs(60), 0u}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(digests().load(device(7), c.confirmedSince).size(), c.trusted);
    }
    EXPECT_EQ(held(7), 0u) << "rows not all confirmed are dropped";
}

TEST_P(RecordDigestsTest, DeviceListChangesThatDropTheDigests) {
    struct Case {
        const char* name;
        std::function<bool()> change;
        bool kept;
    };
    const Case cases[] = {
        {"name changed",
         [this] { return ops().devices.UpdateDevice(5, 0, QStringLiteral("Renamed"), 0); }, true},
        {"type changed",
         [this] { return ops().devices.UpdateDevice(5, 6, QStringLiteral("Device 5"), 0); }, false},
        {"deleted", [this] { return ops().deletion.DeleteDevice(5); }, false},
        // Rows left behind by a device row removed some other way.
        {"added again over old rows",
         [this] {
             sql(QStringLiteral("delete from SETUP where NUM = 5"));
             return ops().devices.AddDevice(QStringLiteral("127.0.0.5"), 0,
                                            QStringLiteral("Device 5"),
                                            0) == AddDeviceResult::Added;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql(QStringLiteral("delete from SETUP"));
        digests().dropAll();
        addDevice(5);
        addDevice(6);
        acknowledgeThree(5);
        acknowledgeThree(6);
        ASSERT_TRUE(c.change()) << errors().reports().size();
        EXPECT_EQ(count(QStringLiteral("DeviceRecordDigests"), QStringLiteral("Device = 5")),
                  c.kept ? 3 : 0);
        EXPECT_EQ(count(QStringLiteral("DeviceRecordDigests"), QStringLiteral("Device = 6")), 3);
    }
}

ZENDRA_ON_BOTH_ENGINES(RecordDigestsTest);

} // namespace
} // namespace zendra::test

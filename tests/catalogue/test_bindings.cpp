// Bindings of objects to devices under the rule of each kind, showing them, and
// the devices that receive a PLU.
#include "catalogue_ops_fixture.h"

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

class BindingsTest : public CatalogueOpsTest {
protected:
    void SetUp() override {
        CatalogueOpsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        for (int device : {1, 2, 3})
            addDevice(device);
    }
    // The bindings of a kind as "object@device" texts in order.
    QStringList bindingsOf(BindingKind kind) {
        QSqlQuery query = sql(QStringLiteral("select ObjNUM, WAGNum from WAAGLOAD where ObjTAG=? "
                                             "order by ObjNUM, WAGNum"),
                              {int(kind)});
        QStringList result;
        while (query.next())
            result << query.value(0).toString() + QLatin1Char('@') + query.value(1).toString();
        return result;
    }
};

TEST_P(BindingsTest, OnePerDeviceKindsReplaceTheDevicesOtherObject) {
    for (BindingKind kind : {BindingKind::LabelFormat, BindingKind::ScrollMessage,
                             BindingKind::Logotype, BindingKind::PictureScroll}) {
        bind(7, 1, int(kind));
        bind(7, 2, int(kind));
        bind(8, 3, int(kind));
        ASSERT_TRUE(ops().bindings.SaveBindings(kind, 9, {2, 3}));
        EXPECT_EQ(bindingsOf(kind), (QStringList{"7@1", "9@2", "9@3"})) << int(kind);

        // Unticking a device removes only this object's binding there.
        ASSERT_TRUE(ops().bindings.SaveBindings(kind, 9, {3}));
        EXPECT_EQ(bindingsOf(kind), (QStringList{"7@1", "9@3"})) << int(kind);
    }
}

TEST_P(BindingsTest, PicturesAccumulateAndUnknownDevicesAreIgnored) {
    bind(7, 1, 20);
    ASSERT_TRUE(ops().bindings.SaveBindings(BindingKind::Picture, 9, {1, 2, 44}));
    EXPECT_EQ(bindingsOf(BindingKind::Picture), (QStringList{"7@1", "9@1", "9@2"}));
    ASSERT_TRUE(ops().bindings.SaveBindings(BindingKind::Picture, 9, {}));
    EXPECT_EQ(bindingsOf(BindingKind::Picture), (QStringList{"7@1"}));
}

TEST_P(BindingsTest, GroupsAreManyPerDeviceUnlessOneGroupPerDevice) {
    bind(1, 1, 10);
    bind(2, 2, 10);
    ASSERT_TRUE(ops().bindings.SaveBindings(BindingKind::Group, 5, {1, 2}));
    EXPECT_EQ(bindingsOf(BindingKind::Group), (QStringList{"1@1", "2@2", "5@1", "5@2"}));

    settings().Communication.GroupToDVC = true;
    ASSERT_TRUE(ops().bindings.SaveBindings(BindingKind::Group, 6, {1, 3}));
    EXPECT_EQ(bindingsOf(BindingKind::Group), (QStringList{"2@2", "5@2", "6@1", "6@3"}));
    // Other kinds on the marked devices are not touched.
    bind(1, 1, 20);
    ASSERT_TRUE(ops().bindings.SaveBindings(BindingKind::Group, 7, {1}));
    EXPECT_EQ(bindingsOf(BindingKind::Picture), (QStringList{"1@1"}));
}

TEST_P(BindingsTest, ShowBindingsAndDevicesOfPlu) {
    addGroup(4);
    addPlu(100, 4);
    addPlu(200, 5);
    bind(4, 3, 10);
    bind(4, 1, 10);
    bind(100, 2, 0); // a single-PLU binding does not count
    bind(4, 2, 20);  // nor does a picture with the group's number

    EXPECT_EQ(ops().bindings.ShowBindings(BindingKind::Group, 4), (QSet<int>{1, 3}));
    EXPECT_EQ(ops().bindings.ShowBindings(BindingKind::Logotype, 4), QSet<int>());
    EXPECT_EQ(ops().bindings.DevicesOfPlu(100), QStringLiteral(" ->1 ->3"));
    EXPECT_EQ(ops().bindings.DevicesOfPlu(200), QString());
    EXPECT_EQ(ops().bindings.DevicesOfPlu(999), QString());
}

TEST_P(BindingsTest, FailedSaveKeepsTheOldBindings) {
    // The insert fails after the device's old label format was unbound.
    sql(QStringLiteral("drop table WAAGLOAD"));
    sql(QStringLiteral("create table WAAGLOAD (ObjNUM integer check (ObjNUM <> 9), WAGNum "
                       "integer, ObjTAG integer)"));
    bind(7, 1, 1);
    EXPECT_FALSE(ops().bindings.SaveBindings(BindingKind::LabelFormat, 9, {1}));
    EXPECT_EQ(bindingsOf(BindingKind::LabelFormat), (QStringList{"7@1"}));
    ASSERT_EQ(errors().reports().size(), 1u);
    EXPECT_EQ(errors().reports()[0].summary,
              QStringLiteral("Manipulation with scale loading table."));
}

ZENDRA_ON_BOTH_ENGINES(BindingsTest);

} // namespace
} // namespace zendra::test

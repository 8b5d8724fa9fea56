// Deletions and their cascades: groups, PLUs, devices, users, ingredients,
// pictures, label formats and the binding purge.
#include "catalogue_ops_fixture.h"

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

class DeletionTest : public CatalogueOpsTest {
protected:
    // Adds a row to plu2mark for one PLU on one device.
    void addMark(qint64 plu, int device) {
        sql(QStringLiteral("insert into plu2mark (PLUNUMBER, SCALE) values (?, ?)"), {plu, device});
    }
    void addSecondRow(qint64 plu) {
        sql(QStringLiteral("insert into TPLU2 (PLUNUMBER) values (?)"), {plu});
    }
};

// DeleteGroup removes the group, its PLUs and its group-kind bindings. The TPLU2 and plu2mark rows
// of a deleted PLU stay behind.
TEST_P(DeletionTest, GroupTakesItsBindingsAndPlusButLeavesTheirSecondRowsAndMarks) {
    addGroup(1);
    addGroup(2);
    addPlu(10, 1);
    addPlu(11, 1);
    addPlu(20, 2);
    addSecondRow(10);
    addMark(10, 5);
    bind(1, 5, 10);
    bind(1, 6, 10);
    // Kind 20 is a picture binding with the same object number, so it survives the group's
    // deletion.
    bind(1, 5, 20); // a picture with the same number stays bound
    bind(2, 5, 10);

    ASSERT_TRUE(ops().deletion.DeleteGroup(1));
    EXPECT_EQ(count(QStringLiteral("TMGROUP")), 1);
    EXPECT_EQ(count(QStringLiteral("TPLU"), QStringLiteral("WGRP=1")), 0);
    EXPECT_EQ(count(QStringLiteral("TPLU")), 1);
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD"), QStringLiteral("ObjNUM=1 and ObjTAG=10")), 0);
    // The two bindings left are picture 1 on device 5 and group 2 on device 5.
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD")), 2);
    EXPECT_EQ(count(QStringLiteral("TPLU2")), 1);
    EXPECT_EQ(count(QStringLiteral("plu2mark")), 1);
}

TEST_P(DeletionTest, PluTakesItsSecondRowAndMarksOnEveryLabeller) {
    addPlu(10, 1);
    addPlu(11, 1);
    addSecondRow(10);
    addSecondRow(11);
    addMark(10, 5);
    addMark(10, 6);
    addMark(11, 5);

    ASSERT_TRUE(ops().deletion.DeletePlu(10));
    EXPECT_EQ(count(QStringLiteral("TPLU"), QStringLiteral("PLUNUMBER=10")), 0);
    EXPECT_EQ(count(QStringLiteral("TPLU2"), QStringLiteral("PLUNUMBER=10")), 0);
    EXPECT_EQ(count(QStringLiteral("plu2mark"), QStringLiteral("PLUNUMBER=10")), 0);
    // PLU 11 keeps one row in each of the three tables: 1 + 1 + 1 = 3.
    EXPECT_EQ(count(QStringLiteral("TPLU")) + count(QStringLiteral("TPLU2")) +
                  count(QStringLiteral("plu2mark")),
              3);
}

// DeleteDevice removes the device's rows from SETUP, its keyboard layout, its bindings, its marks
// and its user configuration.
TEST_P(DeletionTest, DeviceTakesLayoutBindingsMarksAndUserConfiguration) {
    addDevice(5);
    addDevice(6);
    ASSERT_TRUE(ops().keyboardLayouts.CreateLayout(5));
    ASSERT_TRUE(ops().keyboardLayouts.CreateLayout(6));
    bind(1, 5, 10);
    bind(3, 5, 1);
    bind(1, 6, 10);
    addMark(10, 5);
    sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (1, 5, ?), "
                       "(1, 6, ?)"),
        {true, true});

    ASSERT_TRUE(ops().deletion.DeleteDevice(5));
    for (const auto& [table, column] :
         {std::pair{"SETUP", "NUM"}, std::pair{"ScaleKbrd", "Num"}, std::pair{"WAAGLOAD", "WAGNum"},
          std::pair{"plu2mark", "SCALE"}, std::pair{"USERCNF", "ScaleNUM"}}) {
        EXPECT_EQ(count(QLatin1String(table), QLatin1String(column) + QStringLiteral("=5")), 0)
            << table;
        EXPECT_EQ(count(QLatin1String(table), QLatin1String(column) + QStringLiteral("=6")),
                  table == std::string_view("plu2mark") ? 0 : 1)
            << table;
    }
}

TEST_P(DeletionTest, UserIngredientPictureAndLabelFormat) {
    sql(QStringLiteral("insert into USERS (USERID, UserName, UserGrants) values (3, 'x', 0)"));
    sql(QStringLiteral("insert into USERCNF (USERID, ScaleNUM, UPLDActive) values (3, 1, ?)"),
        {true});
    EXPECT_TRUE(ops().deletion.DeleteUser(3));
    EXPECT_EQ(count(QStringLiteral("USERS")) + count(QStringLiteral("USERCNF")), 0);

    addPlu(1, 1);
    addPlu(2, 1);
    // This gives PLU 1 ingredient 5 and PLU 2 ingredient 6. Detaching 5 zeroes only PLU 1.
    sql(QStringLiteral("update TPLU set nINGRED = PLUNUMBER + 4")); // 5 and 6
    EXPECT_TRUE(ops().deletion.DetachIngredient(5));
    EXPECT_EQ(value(QStringLiteral("select nINGRED from TPLU where PLUNUMBER=1")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select nINGRED from TPLU where PLUNUMBER=2")).toInt(), 6);

    sql(QStringLiteral("insert into pictscroll (NUM, SCROLL1PICTNUM, SCROLL2PICTNUM, "
                       "SCROLL3PICTNUM, SCROLL3TYPE) values (1, 4, 8, 7, 2)"));
    bind(7, 1, 20);
    bind(7, 1, 21); // the scroll programme 7 is another object
    // Only the scroll slot that refers to picture 7 is set to null; the other slots and
    // SCROLL3TYPE stay. Picture-kind bindings of 7 go, while the kind-21 binding with the same
    // number stays.
    ASSERT_TRUE(ops().deletion.DeletePictureReferences(7));
    QSqlQuery scroll = sql(QStringLiteral(
        "select SCROLL1PICTNUM, SCROLL2PICTNUM, SCROLL3PICTNUM, SCROLL3TYPE from pictscroll"));
    ASSERT_TRUE(scroll.next());
    EXPECT_EQ(scroll.value(0).toInt(), 4);
    EXPECT_EQ(scroll.value(1).toInt(), 8);
    EXPECT_TRUE(scroll.value(2).isNull());
    EXPECT_EQ(scroll.value(3).toInt(), 2);
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD"), QStringLiteral("ObjTAG=20")), 0);
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD"), QStringLiteral("ObjTAG=21")), 1);

    sql(QStringLiteral("insert into LFormat (ID, Name) values (2, 'a'), (3, 'b')"));
    bind(2, 1, 1);
    bind(3, 2, 1);
    // The format's row and its kind-1 binding go; format 3's binding stays.
    ASSERT_TRUE(ops().deletion.DeleteLabelFormat(2));
    EXPECT_EQ(count(QStringLiteral("LFormat")), 1);
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD"), QStringLiteral("ObjTAG=1")), 1);

    bind(4, 1, 2);
    bind(4, 1, 4);
    // Object 4 has bindings of kinds 2 and 4; only the one of the given kind is purged, leaving
    // one.
    ASSERT_TRUE(ops().deletion.PurgeBindings(4, BindingKind::ScrollMessage));
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD"), QStringLiteral("ObjNUM=4")), 1);
    EXPECT_TRUE(errors().reports().empty());
}

TEST_P(DeletionTest, FailureLeavesEverythingInPlace) {
    addDevice(5);
    bind(1, 5, 10);
    // Without USERCNF, the deletion fails partway through. The bindings and SETUP rows still being
    // there shows the earlier steps were undone together.
    sql(QStringLiteral("drop table USERCNF")); // fails after bindings and layout were deleted
    EXPECT_FALSE(ops().deletion.DeleteDevice(5));
    EXPECT_EQ(count(QStringLiteral("WAAGLOAD")), 1);
    EXPECT_EQ(count(QStringLiteral("SETUP")), 1);
    ASSERT_EQ(errors().reports().size(), 1u);
    // The failure produces a single report, with the device-deletion summary.
    EXPECT_EQ(errors().reports()[0].summary, QStringLiteral("Deleting scale record"));
}

ZENDRA_ON_BOTH_ENGINES(DeletionTest);

} // namespace
} // namespace zendra::test

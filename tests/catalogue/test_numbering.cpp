// Numbers of new records: maximum + 1, the gap search, the PLU number rules and
// the defaults of new departments, groups and PLUs.
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/plu_number_rules.h"

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

TEST(PluNumberRules, NextNumberSkipsNumbersDevicesCannotShow) {
    struct Case {
        qint64 highest;
        bool groupToDvc;
        qint64 expected;
    } cases[] = {
        {0, false, 1},           {0, true, 1},
        {41, false, 42},         {199999, true, 200001},
        {199999, false, 200000}, {999999, false, 1000001},
        {999999, true, 1000001}, {99998, true, 99999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextPluNumberAfter(c.highest, c.groupToDvc), c.expected)
            << c.highest << " groupToDvc=" << c.groupToDvc;
}

TEST(PluNumberRules, ArticleAndBarcodeOfNewPlu) {
    EXPECT_EQ(articleNumberFor(1), QStringLiteral("A00000000000001"));
    EXPECT_EQ(articleNumberFor(1).size(), 15);
    EXPECT_EQ(articleNumberFor(200001), QStringLiteral("A00000000200001"));
    EXPECT_EQ(barcodeDataFor(QStringLiteral("23"), 1), QStringLiteral("230000100000"));
    EXPECT_EQ(barcodeDataFor(QStringLiteral("23"), 123456), QStringLiteral("2312345600000"));
    EXPECT_EQ(barcodeDataFor(QStringLiteral("23"), 1000001), QStringLiteral("2310000010000"));
}

TEST(PluNumberRules, GroupPrefixAndDeviceNumber) {
    struct Case {
        const char* plu;
        const char* group;
        bool passes;
    } cases[] = {
        {"312345", "3", true}, {"312345", "4", false},  {"12345", "4", true},
        {"12345", "7", true},  {"112345", "11", false}, {"1234567", "9", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluNumberMatchesGroup(QLatin1String(c.plu), QLatin1String(c.group)), c.passes)
            << c.plu << " in group " << c.group;

    EXPECT_EQ(deviceVisiblePluNumber(123456, true), 23456);
    EXPECT_EQ(deviceVisiblePluNumber(100001, true), 1);
    EXPECT_EQ(deviceVisiblePluNumber(12345, true), 12345);
    EXPECT_EQ(deviceVisiblePluNumber(123456, false), 123456);
}

TEST(GapSearch, FirstFreeNumber) {
    EXPECT_EQ(firstFreeNumber(std::nullopt, std::nullopt), 1); // empty table
    EXPECT_EQ(firstFreeNumber(4, 1), 4);                       // 1, 2, 3, 5
    EXPECT_EQ(firstFreeNumber(4, 2), 1);                       // 2, 3
    EXPECT_EQ(firstFreeNumber(2, 1), 2);                       // 1
}

class NumberingTest : public CatalogueOpsTest {};

TEST_P(NumberingTest, MaximumPlusOneAndOneForEmptyTables) {
    const Numbering& numbering = ops().numbering;
    EXPECT_EQ(numbering.NextDepartmentNumber(), 1);
    EXPECT_EQ(numbering.NextGroupNumber(), 1);
    EXPECT_EQ(numbering.NextShopNumber(), 1);
    EXPECT_EQ(numbering.NextIngredientNumber(), 1);
    EXPECT_EQ(numbering.NextMessageNumber(), 1);
    EXPECT_EQ(numbering.NextScrollMessageNumber(), 1);
    EXPECT_EQ(numbering.NextLogotypeNumber(), 1);
    EXPECT_EQ(numbering.NextLabelFormatNumber(), 1);
    EXPECT_EQ(numbering.NextFiliaxNumber(), 1);
    EXPECT_EQ(numbering.NextTareNumber(), QStringLiteral("1"));
    EXPECT_EQ(numbering.HighestPluNumber(), 0);

    addDepartment(7);
    addGroup(3, 7);
    addGroup(12, 7);
    sql(QStringLiteral("insert into TINGR (INGRNUMBER) values (5)"));
    sql(QStringLiteral("insert into SCROLLMESS (ID) values (2)"));
    sql(QStringLiteral("insert into Filiaxs (ID, ISENABLED) values (9, ?)"), {true});
    // Tares are text; "10" is above "9" only as a number.
    sql(QStringLiteral("insert into RecR (TareTab, WghTare, Name) values ('9', '5', 'a'), "
                       "('10', '7', 'b')"));
    EXPECT_EQ(numbering.NextDepartmentNumber(), 8);
    EXPECT_EQ(numbering.NextGroupNumber(), 13);
    EXPECT_EQ(numbering.NextIngredientNumber(), 6);
    EXPECT_EQ(numbering.NextScrollMessageNumber(), 3);
    EXPECT_EQ(numbering.NextFiliaxNumber(), 10);
    EXPECT_EQ(numbering.NextTareNumber(), QStringLiteral("11"));
    EXPECT_TRUE(errors().reports().empty());
}

TEST_P(NumberingTest, GapSearchOfPicturesScrollsAndOperators) {
    const Numbering& numbering = ops().numbering;
    EXPECT_EQ(numbering.NextPictureNumber(), 1);
    const auto addPicture = [this](int number) {
        sql(QStringLiteral(
                "insert into pictures (PICTNUMBER, PICTNAME, PICTDATA) values (?, ?, ?)"),
            {number, QStringLiteral("p"), QByteArray("BM")});
    };
    addPicture(2);
    addPicture(3);
    EXPECT_EQ(numbering.NextPictureNumber(), 1);
    addPicture(1);
    addPicture(5);
    EXPECT_EQ(numbering.NextPictureNumber(), 4);

    for (int number : {1, 2, 4})
        sql(QStringLiteral("insert into pictscroll (NUM) values (?)"), {number});
    EXPECT_EQ(numbering.NextPictScrollNumber(), 3);

    QString error;
    EXPECT_EQ(numbering.NextScaleOperatorNumber(&error), 1);
    sql(QStringLiteral("insert into ScaleOpers (ID, NAME, STARTPLU, ENDPLU) values (1, 'Ann', 1, "
                       "10), (2, 'Bob', 1, 10)"));
    EXPECT_EQ(numbering.NextScaleOperatorNumber(&error), 3);
}

TEST_P(NumberingTest, FirstPluOfEmptyTableHasEveryDefault) {
    settings().PLU.BarPrefix = QStringLiteral("23");
    settings().PLU.DefEAN128C = QStringLiteral("0104");
    const auto number = ops().records.NewPLU(4, 6);
    ASSERT_EQ(number, 1);

    QSqlQuery plu = sql(QStringLiteral("select * from TPLU where PLUNUMBER=1"));
    ASSERT_TRUE(plu.next());
    const QSqlRecord row = plu.record();
    EXPECT_EQ(row.value("ARTNR").toString(), QStringLiteral("A00000000000001"));
    EXPECT_EQ(row.value("EANDATA").toString(), QStringLiteral("230000100000"));
    EXPECT_EQ(row.value("WGRP").toInt(), 6);
    EXPECT_EQ(row.value("DEP").toInt(), 4);
    EXPECT_EQ(row.value("L1Format").toInt(), 17);
    EXPECT_EQ(row.value("QUANTITY").toInt(), 1);
    EXPECT_EQ(row.value("QUANTSYM").toString(), QStringLiteral("0"));
    EXPECT_EQ(row.value("COMMODITY1").toString(), QStringLiteral("Новый товар A00000000000001"));
    EXPECT_EQ(row.value("COMMODITY2").toString(), QStringLiteral(" "));
    EXPECT_EQ(row.value("BAR_TYPE").toInt(), settings().ReadBarFormat());
    EXPECT_FALSE(row.value("MRKR_STATUS").toBool());
    EXPECT_EQ(row.value("INGRNAME15").toString(), QString());

    QSqlQuery extra = sql(QStringLiteral(
        "select MULTI1TYPE, MULTI1DATA, ITOGMULTI1TYPE, BLOCKLOAD, APPROVED from TPLU2 "
        "where PLUNUMBER=1"));
    ASSERT_TRUE(extra.next());
    EXPECT_EQ(extra.value(0).toInt(), 4);
    EXPECT_EQ(extra.value(1).toString(), QStringLiteral("0104"));
    EXPECT_EQ(extra.value(2).toInt(), 4);
    EXPECT_FALSE(extra.value(3).toBool());
    EXPECT_TRUE(extra.value(4).isNull());
}

TEST_P(NumberingTest, NewPluSkipsForbiddenNumbersAndKeepsExistingSecondRow) {
    addPlu(199999, 1);
    settings().Communication.GroupToDVC = true;
    EXPECT_EQ(ops().records.NewPLU(1, 2), 200001);

    sql(QStringLiteral("delete from TPLU"));
    addPlu(999999, 1);
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, MULTI1DATA) values (1000001, 'kept')"));
    settings().Communication.GroupToDVC = false;
    EXPECT_EQ(ops().records.NewPLU(1, 2), 1000001);
    EXPECT_EQ(count(QStringLiteral("TPLU2"), QStringLiteral("PLUNUMBER=1000001")), 1);
    EXPECT_EQ(
        value(QStringLiteral("select MULTI1DATA from TPLU2 where PLUNUMBER=1000001")).toString(),
        QStringLiteral("kept"));
}

TEST_P(NumberingTest, NewDepartmentsAndGroupsAreNamedByCode) {
    EXPECT_EQ(ops().records.NewDepartment(), 1);
    EXPECT_EQ(ops().records.NewDepartment(), 2);
    EXPECT_EQ(value(QStringLiteral("select DEPARTNAME from TDEPART where DEPARTCODE=1")).toString(),
              QStringLiteral("New dept #1"));
    EXPECT_EQ(value(QStringLiteral("select DEPARTNAME from TDEPART where DEPARTCODE=2")).toString(),
              QStringLiteral("New dept #2"));
    EXPECT_TRUE(ops().records.EnsureFirstDepartment());
    EXPECT_EQ(count(QStringLiteral("TDEPART")), 2);

    EXPECT_EQ(ops().records.NewGroup(2), 1);
    EXPECT_EQ(ops().records.NewGroup(2), 2);
    EXPECT_EQ(value(QStringLiteral("select MGROUPNAME from TMGROUP where MGROUPCODE=1")).toString(),
              QStringLiteral("New group #1"));
    EXPECT_EQ(value(QStringLiteral("select LNKDEPCODE from TMGROUP where MGROUPCODE=2")).toInt(),
              2);
}

TEST_P(NumberingTest, DatabaseErrorIsReportedWithContext) {
    sql(QStringLiteral("drop table TDEPART"));
    EXPECT_EQ(ops().numbering.NextDepartmentNumber(), 0);
    ASSERT_EQ(errors().reports().size(), 1u);
    EXPECT_EQ(errors().reports()[0].summary, QStringLiteral("Working with departments table"));
    EXPECT_TRUE(errors().reports()[0].details.startsWith(QStringLiteral("EDatabaseError\n")));
    EXPECT_TRUE(errors().reports()[0].details.endsWith(QStringLiteral("\nCall the administrator")));

    sql(QStringLiteral("drop table TPLU2"));
    EXPECT_EQ(ops().records.NewPLU(1, 1), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("TPLU")), 0) << "the PLU row is not left without its TPLU2 row";
}

ZENDRA_ON_BOTH_ENGINES(NumberingTest);

} // namespace
} // namespace zendra::test

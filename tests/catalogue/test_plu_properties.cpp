// Copy and paste of PLU properties under the field flags, PLU number checks
// (invalid numbers, number taken, group prefix) and editing PLU fields by name.
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/plu_editing.h"

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

// Tests copying PLU properties to one PLU or a whole group under the field flags set by status
// byte 2. Also covers the PLU number checks and parsing and applying NAME=value field edits. The
// fixture helpers set that byte and refresh the flags, give PLU 1 a full set of dates, texts and
// reference numbers, and read back ten columns of a target PLU in a fixed order. Each paste
// follows a CopyPluProperties call and writes what that call took from its source PLU.
class PluPropertiesTest : public CatalogueOpsTest {
protected:
    // Status byte 2 of status 2 decides where messages and ingredients live:
    // bit 1 messages by reference, bit 2 ingredients by reference, bit 6
    // messages in the PLU, bit 7 ingredients in the PLU.
    void setStatus2Byte2(int value) {
        settings().PLU.STAT2B2 = value;
        // updateFieldFlags is called right after the byte is set so that the next copy and paste
        // see the new flags.
        settings().updateFieldFlags();
    }
    void addSource() {
        addPlu(1, 1);
        // SELLDATE 70000 does not fit in 16 bits, which the paste test uses to see truncation;
        // nSPECMESS 7 and nINGRED 8 are the values expected to travel when byte 2 says by
        // reference.
        sql(QStringLiteral(
            "update TPLU set SELLDATE=70000, USEDDATE=5, PACKEDDATE=2, PACKEDTIME=0, "
            "QUANTITY=3, QUANTSYM='4', L1Format=20, MESSNAME1='Keep cold', "
            "INGRNAME2='Milk', nSPECMESS=7, nINGRED=8 where PLUNUMBER=1"));
    }
    QVariantList target(qint64 plu) {
        QSqlQuery query = sql(QStringLiteral("select SELLDATE, USEDDATE, QUANTITY, QUANTSYM, "
                                             "L1Format, MESSNAME1, INGRNAME2, nSPECMESS, nINGRED, "
                                             "MAINGRCODE from TPLU where PLUNUMBER=?"),
                              {plu});
        QVariantList values;
        // A missing PLU gives an empty list rather than ten nulls.
        if (query.next()) {
            // The index follows the select list: 0 SELLDATE, 5 MESSNAME1, 6 INGRNAME2, 7
            // nSPECMESS, 8 nINGRED, 9 MAINGRCODE.
            for (int i = 0; i < 10; ++i)
                values << query.value(i);
        }
        return values;
    }
};

TEST_P(PluPropertiesTest, TextsTravelWhenInPluAndNumbersWhenByReference) {
    addSource();
    addPlu(2, 1);
    addPlu(3, 1);
    // The targets start with reference numbers 1 and MAINGRCODE 997, so the results show which
    // columns a paste replaced.
    sql(QStringLiteral(
        "update TPLU set nSPECMESS=1, nINGRED=1, MAINGRCODE=997 where PLUNUMBER <> 1"));

    setStatus2Byte2(0xC0); // texts in the PLU, not by reference
    ASSERT_TRUE(ops().pluProperties.CopyPluProperties(1));
    ASSERT_TRUE(ops().pluProperties.PastePluProperties(2));
    const QVariantList texts = target(2);
    ASSERT_EQ(texts.size(), 10);
    // 70000 - 65536 = 4464, the value left once the period is cut to 16 bits.
    EXPECT_EQ(texts[0].toInt(), 70000 - 65536) << "periods are cut to 16 bits";
    EXPECT_EQ(texts[1].toInt(), 5);
    EXPECT_EQ(texts[2].toInt(), 3);
    EXPECT_EQ(texts[3].toString(), QStringLiteral("4"));
    EXPECT_EQ(texts[4].toInt(), 20);
    EXPECT_EQ(texts[5].toString(), QStringLiteral("Keep cold"));
    EXPECT_EQ(texts[6].toString(), QStringLiteral("Milk"));
    EXPECT_EQ(texts[7].toInt(), 1) << "numbers stay";
    // MAINGRCODE was 997 before the paste and is expected as 1 afterwards.
    EXPECT_EQ(texts[9].toInt(), 1);

    setStatus2Byte2(0x06); // numbers by reference, no texts
    ASSERT_TRUE(ops().pluProperties.CopyPluProperties(1));
    ASSERT_TRUE(ops().pluProperties.PastePluProperties(3));
    const QVariantList numbers = target(3);
    // PLU 3 never had a message text, so an empty MESSNAME1 shows that no text was copied.
    EXPECT_EQ(numbers[5].toString(), QString()) << "texts stay";
    EXPECT_EQ(numbers[7].toInt(), 7);
    EXPECT_EQ(numbers[8].toInt(), 8);

    // PLU 99 was never added, so the paste returns false.
    EXPECT_FALSE(ops().pluProperties.PastePluProperties(99));
    EXPECT_TRUE(errors().reports().empty()) << "a missing PLU is not reported";
}

TEST_P(PluPropertiesTest, PasteIntoGroupReachesEveryPluEvenWithSharedArticles) {
    addSource();
    addPlu(10, 5);
    addPlu(11, 5);
    addPlu(12, 6);
    // PLUs 10 and 11 share one article number in group 5, and PLU 12 sits in group 6; the source's
    // USEDDATE 5 marks which PLUs a paste reached.
    sql(QStringLiteral("update TPLU set ARTNR='SAME' where WGRP=5"));
    ASSERT_TRUE(ops().pluProperties.CopyPluProperties(1));
    ASSERT_TRUE(ops().pluProperties.PasteGroupProperties(5));
    EXPECT_EQ(count(QStringLiteral("TPLU"), QStringLiteral("USEDDATE=5 and WGRP=5")), 2);
    EXPECT_EQ(count(QStringLiteral("TPLU"), QStringLiteral("USEDDATE=5 and WGRP=6")), 0);
}

TEST_P(PluPropertiesTest, InvalidNumbersTakenNumbersAndPrefix) {
    addPlu(100000, 1, QStringLiteral("Hundred thousand"));
    addPlu(1000000, 1, QStringLiteral("Million"));
    addPlu(12345, 1);
    // By default only 1000000 is invalid; each invalid PLU is listed on its own line, led by a
    // newline, as number and name.
    EXPECT_EQ(ops().pluNumbers.InvalidPluNumbers(), QStringLiteral("\n1000000 Million"));
    // With GroupToDVC on, 100000 is invalid as well, while 12345 stays valid.
    settings().Communication.GroupToDVC = true;
    EXPECT_EQ(ops().pluNumbers.InvalidPluNumbers(),
              QStringLiteral("\n100000 Hundred thousand\n1000000 Million"));

    // The holder's article number is returned when the number belongs to another article, and
    // nullopt when it belongs to the asking article or is free.
    EXPECT_EQ(ops().pluNumbers.PluNumberTaken(12345, QStringLiteral("OTHER")),
              QStringLiteral("A12345"));
    EXPECT_EQ(ops().pluNumbers.PluNumberTaken(12345, QStringLiteral("A12345")), std::nullopt);
    EXPECT_EQ(ops().pluNumbers.PluNumberTaken(54321, QStringLiteral("OTHER")), std::nullopt);

    // With GroupToDVC on, the part above the last five digits must match the group: 312345 passes
    // for group 3 and fails for 4, and 12345, which has no such part, passes for any group.
    EXPECT_TRUE(ops().pluNumbers.CheckPluNumberPrefix(312345, 3));
    EXPECT_FALSE(ops().pluNumbers.CheckPluNumberPrefix(312345, 4));
    EXPECT_TRUE(ops().pluNumbers.CheckPluNumberPrefix(12345, 4));
    EXPECT_EQ(ops().pluNumbers.DeviceVisiblePluNumber(312345), 12345);
    // With GroupToDVC off, no prefix is checked and the device sees the full number.
    settings().Communication.GroupToDVC = false;
    EXPECT_TRUE(ops().pluNumbers.CheckPluNumberPrefix(312345, 4));
    EXPECT_EQ(ops().pluNumbers.DeviceVisiblePluNumber(312345), 312345);
}

// Aliases and case are accepted (PRICE and unitprice both give UNITPRICE, and a comma decimal is
// read), values take their column's type, and values that are out of range, too precise, malformed
// or followed by another statement are refused.
TEST(PluAssignment, FieldsAreTypedAndChecked) {
    struct Case {
        const char* text;
        const char* column; // null: refused
        QVariant value;
    } cases[] = {
        {"PRICE=12.5", "UNITPRICE", 12.5},
        {"unitprice=7,25", "UNITPRICE", 7.25},
        {"NAME2=Line two", "COMMODITY2", QStringLiteral("Line two")},
        {"GOODSTYPE=3", "GOODSTYPE", qint64(3)},
        {"L1Format=255", "L1Format", qint64(255)},
        {"BLOCKLOAD=yes", "BLOCKLOAD", true},
        {"QUANTSYM=5", "QUANTSYM", QStringLiteral("5")},
        {"COMMODITY1=", "COMMODITY1", QStringLiteral("")},
        {"GOODSTYPE=4", nullptr, {}},
        {"L1Format=116", nullptr, {}},
        {"PRICE=-1", nullptr, {}},
        {"PRICE=1.00001", nullptr, {}},
        {"QUANTSYM=a", nullptr, {}},
        {"EANDATA=12345678901234", nullptr, {}},
        {"BLOCKLOAD=maybe", nullptr, {}},
        {"PLUNUMBER=5", nullptr, {}},
        {"NOSUCH=1", nullptr, {}},
        {"PRICE", nullptr, {}},
        {"SELLDATE=1; drop table TPLU", nullptr, {}},
    };
    for (const Case& c : cases) {
        QString error;
        const auto parsed = parsePluAssignment(QLatin1String(c.text), &error);
        // A refused case must both return nullopt and fill the error, so a silent refusal also
        // fails the test.
        if (!c.column) {
            EXPECT_FALSE(parsed.has_value()) << c.text;
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << error.toStdString();
        EXPECT_EQ(parsed->column, QLatin1String(c.column)) << c.text;
        EXPECT_EQ(parsed->value, c.value) << c.text;
    }
}

TEST_P(PluPropertiesTest, SetFieldsAddsTheSecondRowAndRefusesUnknownGroups) {
    addGroup(1);
    addPlu(5, 1);
    QString error;
    // Each text is dereferenced without a check, because every text passed here is one that
    // parses; the values are then applied to PLU 5 in one call.
    const auto set = [&](std::initializer_list<const char*> texts) {
        QList<PluFieldValue> values;
        for (const char* text : texts)
            values << *parsePluAssignment(QLatin1String(text), &error);
        return ops().pluEditor.SetPluFields(5, values, &error);
    };
    ASSERT_TRUE(set({"PRICE=3.5", "MAXWEIGHT=2.25", "APPROVED=true"}));
    const auto fields = ops().pluEditor.PluFields(5);
    ASSERT_TRUE(fields.has_value());
    // PluFields gives each value back as text, for example 3.5 as "3.5" and true as "true".
    EXPECT_TRUE(fields->contains({QStringLiteral("UNITPRICE"), QStringLiteral("3.5")}));
    EXPECT_TRUE(fields->contains({QStringLiteral("MAXWEIGHT"), QStringLiteral("2.25")}));
    EXPECT_TRUE(fields->contains({QStringLiteral("APPROVED"), QStringLiteral("true")}));

    // The unknown group refuses the whole edit, so the price 9 given with it must not be written
    // either.
    EXPECT_FALSE(set({"PRICE=9", "WGRP=2"}));
    EXPECT_EQ(error, QStringLiteral("group 2 does not exist"));
    EXPECT_EQ(value(QStringLiteral("select UNITPRICE from TPLU")).toDouble(), 3.5)
        << "nothing of a refused edit is kept";
    // PLU 6 does not exist, so setting its fields fails and reading them gives nullopt.
    EXPECT_FALSE(ops().pluEditor.SetPluFields(6, {}, &error));
    EXPECT_EQ(ops().pluEditor.PluFields(6), std::nullopt);
}

ZENDRA_ON_BOTH_ENGINES(PluPropertiesTest);

} // namespace
} // namespace zendra::test

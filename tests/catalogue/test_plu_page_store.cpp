// The PLU page's record store: the picture slots and glaze conversions, and a
// new PLU made from page fields (numbering, a missing group, a TPLU2 row left
// behind by a deleted group).
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/tree/plu_page_store.h"

#include <functional>

namespace zendra::test {
namespace {

using catalogue::PluPageRecord;
using catalogue::PluPageStore;

// Checks the PLU page's helpers and its record store. The helpers read and write picture slots as
// ten two-character numbers and turn a glaze percent into hundredths. PluPageStore inserts, reads
// and writes PLU records in a fixture database. The parameterised tests build their departments,
// groups and PLUs with the fixture's addDepartment, addGroup and addPlu before calling the store.
// The last test clears every CHANGED stamp before each write, so a single stamped row shows which
// PLU that write touched.
TEST(PluPictures, SlotsReadAndWriteAsTwoCharacterNumbers) {
    const struct {
        const char* text;
        std::array<int, 10> pictures;
    } cases[] = {
        {"00000000000000000000", {}}, // ten empty slots as an upgrade writes them
        {" 512 0 0 0 0 0 0 099", {5, 12, 0, 0, 0, 0, 0, 0, 0, 99}},
        {" 7", {7}},           // short text: the rest are empty
        {"xx 3-1", {0, 3, 0}}, // unreadable and negative slots
        {" 1 2 3 4 5 6 7 8 9101112", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, // the rest is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case compares all ten slots, so a short or partly unreadable text must still give a
        // full array padded with zeros; for example " 7" gives 7 followed by nine zeros.
        EXPECT_EQ(catalogue::parsePluPictures(QString::fromLatin1(c.text)), c.pictures);
    }
    EXPECT_EQ(catalogue::formatPluPictures({5, 12, 0, 0, 0, 0, 0, 0, 0, 99}),
              QStringLiteral(" 512 0 0 0 0 0 0 099"));
    // Formatting clamps each slot, so 100 is written as 99 and -4 as 0, and the eight slots not
    // given are written as " 0".
    EXPECT_EQ(catalogue::formatPluPictures({100, -4}), QStringLiteral("99 0 0 0 0 0 0 0 0 0"));
}

// Percent is rounded to the nearest hundredth, so 15.555 gives 1556 and 99.996 gives 10000, while
// exactly 100, a negative value and NaN all give 0.
TEST(PluGlaze, PercentBecomesHundredthsWithinItsRange) {
    const struct {
        double percent;
        int hundredths;
    } cases[] = {
        {0, 0},          {15, 1500}, {15.555, 1556}, {99.994, 9999},
        {99.996, 10000}, {100, 0},   {-0.01, 0},     {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(catalogue::glazeHundredths(c.percent), c.hundredths) << c.percent;
}

// The fixture adds nothing of its own; ZENDRA_ON_BOTH_ENGINES at the end instantiates it once per
// engine.
class PluPageStoreTest : public CatalogueOpsTest {};

TEST_P(PluPageStoreTest, InsertNumbersTheNewPluAndNeedsAnExistingGroup) {
    addDepartment(4);
    addGroup(2, 4);
    // PLU 199999 is the highest number present, so the next number in line would be 200000.
    addPlu(199999, 2);
    const PluPageStore store(ops().context);
    PluPageRecord fields;
    fields.group = 2;
    fields.names[0] = QStringLiteral("Gouda");
    fields.hi700.labelCopies = 2;

    // With GroupToDVC on, a multiple of 100000 is not handed out, so Insert passes over 200000 and
    // gives 200001.
    settings().Communication.GroupToDVC = true;
    EXPECT_EQ(store.Insert(fields), 200001) << "a multiple of 100000 is skipped";
    // The record names only group 2, so the expected department 4 is group 2's department.
    EXPECT_EQ(value(QStringLiteral("select DEP from TPLU where PLUNUMBER=200001")).toInt(), 4);
    // The article number is expected as "A" followed by the PLU number padded with zeros to
    // fourteen digits.
    EXPECT_EQ(value(QStringLiteral("select ARTNR from TPLU where PLUNUMBER=200001")).toString(),
              QStringLiteral("A00000000200001"));

    // Group 9 was never added, so Insert must return nullopt, add no row (still just 199999 and
    // 200001) and report no error.
    fields.group = 9;
    EXPECT_EQ(store.Insert(fields), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("TPLU")), 2);
    EXPECT_TRUE(errors().reports().empty());
}

TEST_P(PluPageStoreTest, InsertTakesOverASecondRowLeftBehind) {
    addDepartment(1);
    addGroup(1, 1);
    // A deleted group leaves its PLUs' TPLU2 rows behind.
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, EANDATA2, BLOCKLOAD) values (1, 'OLD', ") +
        connection().dialect().boolLiteral(true) + QStringLiteral(")"));
    PluPageRecord fields;
    fields.group = 1;
    fields.ean2 = QStringLiteral("NEW");
    // Insert must reuse PLU 1's leftover TPLU2 row rather than add a second one, and must
    // overwrite its EANDATA2 and BLOCKLOAD from the new record.
    ASSERT_EQ(PluPageStore(ops().context).Insert(fields), 1);
    EXPECT_EQ(count(QStringLiteral("TPLU2")), 1);
    EXPECT_EQ(value(QStringLiteral("select EANDATA2 from TPLU2")).toString(),
              QStringLiteral("NEW"));
    EXPECT_FALSE(value(QStringLiteral("select BLOCKLOAD from TPLU2")).toBool());
    const auto read = PluPageStore(ops().context).Read(1);
    ASSERT_TRUE(read.has_value());
    // Reading back gives one label copy for a record whose labelCopies was left at its default.
    EXPECT_EQ(read->hi700.labelCopies, 1);
}

// Every way the editor, the tree and `plu set` write a PLU stamps that PLU's
// change time and no other's.
TEST_P(PluPageStoreTest, EveryPluWriteStampsThatPluOnly) {
    addDepartment(1);
    addGroup(1, 1);
    addPlu(1, 1);
    addPlu(2, 1);
    // Only PLU 1 uses ingredient 4, so detaching that ingredient must stamp PLU 1 and leave PLU 2
    // unstamped.
    sql(QStringLiteral("update TPLU set nINGRED = 4 where PLUNUMBER = 1"));
    const PluPageStore store(ops().context);
    // Builds the one-field list that sets TPLU.UNITPRICE; the plu set, put and price list cases
    // share it.
    const auto price = [](double value) {
        return QList<catalogue::PluFieldValue>{
            {QStringLiteral("TPLU"), QStringLiteral("UNITPRICE"), value}};
    };
    // The cases run in order against the same data, and each insert case adds a PLU, so stamped 0
    // means the number just above the highest before that write.
    const struct {
        const char* name;
        std::function<bool()> write;
        qint64 stamped; // 0: the PLU the write made
    } cases[] = {
        // First, while PLU 1 is the only one showing ingredient 4.
        {"ingredient deleted", [&] { return ops().deletion.DetachIngredient(4); }, 1},
        {"page write",
         [&] { return store.Write(1, *store.Read(1)) == catalogue::PluWriteResult::Written; }, 1},
        {"page insert", [&] { return store.Insert(*store.Read(1)).has_value(); }, 0},
        {"new PLU", [&] { return ops().records.NewPLU(1, 1).has_value(); }, 0},
        {"paste",
         [&] {
             // PLU 2's properties are copied and pasted onto PLU 1, so only the target must be
             // stamped.
             return ops().pluProperties.CopyPluProperties(2) &&
                    ops().pluProperties.PastePluProperties(1);
         },
         1},
        {"plu set", [&] { return ops().pluEditor.SetPluFields(1, price(2)); }, 1},
        {"put",
         [&] {
             QString error;
             return ops().pluEditor.PutPlu(1, price(3), &error) == catalogue::PutPluResult::Updated;
         },
         1},
        {"price list",
         [&] {
             QList<qint64> missing;
             QString error;
             return ops().pluEditor.SetManyPlus({{1, price(4)}}, &missing, &error) ==
                    catalogue::PutPluResult::Updated;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing every stamp first lets the count below show that this write stamped exactly one
        // row.
        sql(QStringLiteral("update TPLU set CHANGED = NULL"));
        // The highest number is read before the write so that a PLU the write inserts can be found
        // as highest + 1.
        const qint64 highest =
            value(QStringLiteral("select max(PLUNUMBER) from TPLU")).toLongLong();
        // Going back one millisecond keeps a stamp written in the same millisecond from comparing
        // as earlier.
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        ASSERT_TRUE(c.write());
        const qint64 stamped = c.stamped ? c.stamped : highest + 1;
        EXPECT_EQ(count(QStringLiteral("TPLU"), QStringLiteral("CHANGED is not null")), 1);
        // pluChangeText gives the stored CHANGED value as text, which is then parsed as an ISO
        // date with milliseconds.
        const QString changed = catalogue::pluChangeText(
            value(QStringLiteral("select CHANGED from TPLU where PLUNUMBER = ?"), {stamped}));
        EXPECT_GE(QDateTime::fromString(changed, Qt::ISODateWithMs), before)
            << changed.toStdString();
    }
    EXPECT_TRUE(errors().reports().empty());
}

ZENDRA_ON_BOTH_ENGINES(PluPageStoreTest);

} // namespace
} // namespace zendra::test

// The catalogue schema made by the start-up check on an empty database, on both
// engines: tables, fields, types, required flags, indexes and the fixed rows.
#include "catalogue/schema.h"
#include "catalogue/schema_check.h"
#include "localisation/language_convertor.h"
#include "schema_dump.h"
#include "support/database_fixture.h"

#include <QSet>

#include <atomic>
#include <thread>

namespace zendra::catalogue {
namespace {

// Runs the start-up SchemaCheck on an empty database for each engine and compares the result with
// the catalogue definitions. The comparison covers table and column names, column type families,
// indexes, required and unique fields, and the rows put into functions. wantsSchema returns false,
// so the fixture leaves the database empty and runCheck has to create everything. runCheck fails
// the test if the check fails and returns the actions it took. A second run must report no
// actions, and two threads with their own connections may run the check at the same time.
class SchemaTest : public test::DatabaseTest {
protected:
    bool wantsSchema() const override { return false; }

    // Each call runs a fresh check, so calling it again shows what a later start-up would change.
    QStringList runCheck() {
        SchemaCheck check(connection(), texts_, 0);
        const bool ok = check.run();
        // failure() is dereferenced only when set, so a failed run without details still gives a
        // message.
        EXPECT_TRUE(ok) << (check.failure() ? check.failure()->details.toStdString() : "");
        return check.actions();
    }

    localisation::TLanguageConvertor texts_;
};

// Names are compared as lower-case sets, ignoring case and order.
QSet<QString> lowerNames(const QStringList& names) {
    QSet<QString> set;
    for (const QString& name : names)
        set.insert(name.toLower());
    return set;
}

TEST_P(SchemaTest, EmptyDatabaseGetsEveryTableFieldAndIndex) {
    runCheck();
    const Dialect& dialect = database().dialect();
    const QSqlDatabase db = connection().db();
    // Exactly 30 tables are expected in the default schema, so an extra table also fails.
    EXPECT_EQ(dialect.tables(db, QString()).size(), 30);
    for (const TableDef& table : catalogueTables()) {
        SCOPED_TRACE(table.name.toStdString());
        ASSERT_TRUE(dialect.tableExists(db, QString(), table.name));
        QStringList columnNames;
        for (const ColumnInfo& column : dialect.columns(db, QString(), table.name)) {
            columnNames << column.name;
            // Every physical column needs a definition, and its type family must match the family
            // the dialect gives the defined type.
            const FieldDef* field = table.field(column.name);
            ASSERT_NE(field, nullptr) << column.name.toStdString();
            EXPECT_EQ(column.family, Dialect::familyOf(field->type))
                << column.name.toStdString() << " is " << column.declaredType.toStdString();
        }
        EXPECT_EQ(lowerNames(columnNames), lowerNames(table.fieldNames()));
        QStringList expectedIndexes;
        for (const IndexDef& index : table.indexes)
            expectedIndexes << physicalIndexName(table, index);
        QStringList indexes = dialect.indexes(db, QString(), table.name);
        EXPECT_EQ(lowerNames(indexes), lowerNames(expectedIndexes));
    }
    // The later fields are there from the first start on.
    for (const char* column : {"GLAZE", "BAR_TYPE", "MRKR_BAR_TYPE", "UPLDMKR"})
        EXPECT_NO_THROW(
            runSql(db, QStringLiteral("SELECT %1 FROM TPLU").arg(QLatin1String(column))));
    // These HI700 fields belong to the second PLU table, TPLU2.
    for (const char* column : {"HI700ResetOnCount", "HI700ResetValue", "HI700RestartTime",
                               "HI700LabelCopies", "HI700BarcodeFormat", "HI700ResetValue2"})
        EXPECT_NO_THROW(
            runSql(db, QStringLiteral("SELECT %1 FROM TPLU2").arg(QLatin1String(column))));
}

TEST_P(SchemaTest, FunctionsHoldTheirElevenRows) {
    runCheck();
    QSqlQuery query =
        sql(QStringLiteral("SELECT FUNCNUMBER, FUNCNAME FROM functions ORDER BY FUNCNUMBER"));
    std::vector<std::pair<int, QString>> rows;
    while (query.next())
        rows.emplace_back(query.value(0).toInt(), query.value(1).toString());
    // Exactly eleven rows, in the same order as functionRows.
    ASSERT_EQ(rows.size(), 11u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, functionRows()[i].number);
        EXPECT_EQ(rows[i].second, functionRows()[i].name) << rows[i].second.toStdString();
    }
    // Row 1 holds non-Latin text, which must come back exactly as it was stored.
    EXPECT_EQ(rows[1].second, QStringLiteral("Дата упаковки -"));
}

TEST_P(SchemaTest, SecondCheckChangesNothing) {
    // The first check on an empty database must take actions; the second must take none and leave
    // the dump identical.
    EXPECT_FALSE(runCheck().isEmpty());
    const QStringList before = test::schemaDump(connection());
    EXPECT_EQ(runCheck(), QStringList());
    EXPECT_EQ(test::schemaDump(connection()), before);
}

TEST_P(SchemaTest, ExistingFunctionsTableIsNotRefilled) {
    runCheck();
    // Only FUNCNUMBER 75 is kept; since the table still exists, the next check must not put the
    // other ten rows back.
    sql(QStringLiteral("DELETE FROM functions WHERE FUNCNUMBER <> 75"));
    runCheck();
    QSqlQuery count = sql(QStringLiteral("SELECT count(*) FROM functions"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1);
}

TEST_P(SchemaTest, RequiredFieldsAndUniqueNamesRefuseBadRows) {
    runCheck();
    const struct {
        const char* statement;
    } refused[] = {
        {"INSERT INTO TPLU (PLUNUMBER) VALUES (1)"}, // BAR_TYPE is required
        {"INSERT INTO pictures (PICTNUMBER, PICTNAME) VALUES (1, 'a')"},
        {"INSERT INTO Filiaxs (ID, NAME) VALUES (1, 'x')"},
        {"INSERT INTO plu2mark (PLUNUMBER) VALUES (1)"},
        {"INSERT INTO ScaleOpers (ID, NAME, STARTPLU) VALUES (1, 'a', 1)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.statement);
        // Each statement breaks one rule of the schema, so each must throw DatabaseError.
        EXPECT_THROW(runSql(connection().db(), QString::fromLatin1(c.statement)), DatabaseError);
    }
    // Operator names are unique without regard to case.
    sql(QStringLiteral(
        "INSERT INTO ScaleOpers (ID, NAME, STARTPLU, ENDPLU) VALUES (1, 'Anna', 1, 9)"));
    EXPECT_THROW(runSql(connection().db(),
                        QStringLiteral("INSERT INTO ScaleOpers (ID, NAME, STARTPLU, ENDPLU) "
                                       "VALUES (2, 'ANNA', 1, 9)")),
                 DatabaseError);
    // Primary keys are unique.
    sql(QStringLiteral("INSERT INTO WAAGLOAD (ObjNUM, WAGNum, ObjTAG) VALUES (1, 2, 10)"));
    EXPECT_THROW(
        runSql(connection().db(),
               QStringLiteral("INSERT INTO WAAGLOAD (ObjNUM, WAGNum, ObjTAG) VALUES (1, 2, 10)")),
        DatabaseError);
}

TEST_P(SchemaTest, ReportIdCountsUp) {
    runCheck();
    for (int i = 0; i < 2; ++i)
        sql(QStringLiteral("INSERT INTO Report (RDate, Scale, PLU) VALUES (?, 1, 5)"),
            {QDate(2026, 1, 2)});
    // ID is left out of both inserts, so the database assigns it, and the two rows are expected to
    // get consecutive IDs.
    QSqlQuery ids = sql(QStringLiteral("SELECT ID FROM Report ORDER BY ID"));
    ASSERT_TRUE(ids.next());
    const int first = ids.value(0).toInt();
    ASSERT_TRUE(ids.next());
    EXPECT_EQ(ids.value(0).toInt(), first + 1);
}

TEST_P(SchemaTest, TwoWorkstationsCheckingAtOnceBothSucceed) {
    // Each "workstation" is a thread with its own connection.
    std::atomic<int> succeeded{0};
    // Each thread writes only its own slot, so the two writes never touch the same string.
    std::vector<std::string> failures(2);
    const auto workstation = [&](int index) {
        QString error;
        const auto own = database().connect(&error);
        // A thread that cannot connect records why and is not counted as a success.
        if (!own) {
            failures[index] = error.toStdString();
            return;
        }
        SchemaCheck check(*own, texts_, 0);
        if (check.run())
            ++succeeded;
        else
            failures[index] = check.failure()->details.toStdString();
    };
    std::thread first(workstation, 0);
    std::thread second(workstation, 1);
    first.join();
    second.join();
    // Both checks must succeed and together leave 30 tables and 11 function rows, so neither one
    // duplicated the other's work.
    EXPECT_EQ(succeeded.load(), 2) << failures[0] << " / " << failures[1];
    EXPECT_EQ(database().dialect().tables(connection().db(), QString()).size(), 30);
    QSqlQuery count = sql(QStringLiteral("SELECT count(*) FROM functions"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 11);
}

// Runs each TEST_P of the fixture on both database engines.
ZENDRA_ON_BOTH_ENGINES(SchemaTest);

} // namespace
} // namespace zendra::catalogue

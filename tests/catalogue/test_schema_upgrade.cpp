// Upgrade of tables written by older versions, on both engines: missing columns
// are added and filled, lost indexes come back, wrong column types and tables
// held by another workstation fail the check without leaving half-made changes.
#include "catalogue/operations/record_digests.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/schema.h"
#include "catalogue/schema_check.h"
#include "catalogue/schema_check_quick.h"
#include "catalogue/users_password.h"
#include "localisation/language_convertor.h"
#include "schema_dump.h"
#include "support/database_fixture.h"

namespace zendra::catalogue {
namespace {

// The fixture has the base test leave the schema out, so each test lays out its own old, partial
// or broken tables before a SchemaCheck runs over them.
class SchemaUpgradeTest : public test::DatabaseTest {
protected:
    // Returning false means no current tables exist when a test starts. Statements such as CREATE
    // TABLE TPLU2 in the wrong-type test rely on that.
    bool wantsSchema() const override { return false; }

    // barFormat goes straight into SchemaCheck. The first test shows it becomes the fill of the
    // new BAR_TYPE column (7 in, 7 in both rows). The default of 0 serves tests that never add
    // that column.
    SchemaCheck check(int barFormat = 0) { return SchemaCheck(connection(), texts_, barFormat); }

    // Only the first column of the first row is used. A query with no rows gives a null QVariant,
    // which callers turn into 0, false or an empty string.
    QVariant value(const QString& query) {
        QSqlQuery q = sql(query);
        return q.next() ? q.value(0) : QVariant();
    }
    // Names are compared without regard to case, so a column counts as present whatever case the
    // engine reports it in.
    bool hasColumn(const QString& table, const QString& column) {
        for (const ColumnInfo& info :
             database().dialect().columns(connection().db(), QString(), table))
            if (info.name.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // A table of the definition without the later fields.
    void createWithout(const QString& name, const QStringList& later) {
        // Builds the CREATE TABLE from the table definition rather than from fixed SQL, so the old
        // layouts follow the definitions on either engine.
        const Dialect& dialect = database().dialect();
        QStringList columns;
        for (const FieldDef& field : findTable(name)->fields) {
            // Fields marked addedByUpgrade are always left out as well as the named ones. Each
            // kept field gets the dialect's type for its size. No indexes are made, which the
            // index checks later depend on.
            if (!later.contains(field.name) && !field.addedByUpgrade)
                columns << field.name + QLatin1Char(' ') +
                               dialect.columnType(field.type, field.size);
        }
        // For example, DeviceRecordDigests with later = {Acknowledged} lists every other
        // non-upgrade field. If later covered all fields, the column list would be empty and the
        // statement would fail.
        sql(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", "))));
    }

    // Tables as an older version made them, each holding rows.
    void createOldLayout() {
        // TPLU loses six fields, CHANGED and BAR_TYPE among them, and gets two rows, so the check
        // must add columns to a table that already holds data.
        createWithout(QStringLiteral("TPLU"),
                      {QStringLiteral("MRKR_STATUS"), QStringLiteral("BAR_TYPE"),
                       QStringLiteral("UPLDMKR"), QStringLiteral("MRKR_BAR_TYPE"),
                       QStringLiteral("GLAZE"), QStringLiteral("CHANGED")});
        sql(QStringLiteral(
            "INSERT INTO TPLU (PLUNUMBER, ARTNR, WGRP) VALUES (1, 'a', 1), (2, 'b', 1)"));
        // TPLU2 keeps only PLUNUMBER and EANDATA2. Every other field name of its definition goes
        // into later.
        QStringList tplu2Later = findTable(QStringLiteral("TPLU2"))->fieldNames();
        tplu2Later.removeAll(QStringLiteral("PLUNUMBER"));
        tplu2Later.removeAll(QStringLiteral("EANDATA2"));
        createWithout(QStringLiteral("TPLU2"), tplu2Later);
        sql(QStringLiteral("INSERT INTO TPLU2 (PLUNUMBER) VALUES (1), (2)"));
        createWithout(QStringLiteral("TShop"), {QStringLiteral("SHOPNAME3")});
        // ScaleKbrd loses OPER_KEY and Key101 to Key120, 21 columns in all. Row Num 3 keeps
        // 10000007 in Key1 to show the existing layout survives.
        QStringList keyboardLater{QStringLiteral("OPER_KEY")};
        for (int i = 101; i <= 120; ++i)
            keyboardLater << QStringLiteral("Key%1").arg(i);
        createWithout(QStringLiteral("ScaleKbrd"), keyboardLater);
        sql(QStringLiteral("INSERT INTO ScaleKbrd (Num, Key1) VALUES (3, 10000007)"));
        // USERS is written by hand, not from the definition, and holds a plain-text password the
        // upgrade has to turn into a hash.
        sql(QStringLiteral(
            "CREATE TABLE USERS (USERID SMALLINT, UserName VARCHAR(255), "
            "UserLogin VARCHAR(50), UserPassword VARCHAR(50), UserGrants SMALLINT)"));
        sql(QStringLiteral("INSERT INTO USERS VALUES (1, 'Anna', 'anna', 'secret', 1)"));
    }

    localisation::TLanguageConvertor texts_;
};

TEST_P(SchemaUpgradeTest, OlderLayoutGetsTheLaterFieldsAndFills) {
    createOldLayout();
    // With BarFormat 7 the new BAR_TYPE must be 7 in both old rows. The later second check uses 3
    // to show the fill does not run again.
    SchemaCheck c = check(7);
    // The failure details are streamed only when the assertion fails, which is the only case where
    // failure() is used here.
    ASSERT_TRUE(c.run()) << c.failure()->details.toStdString();

    // TPLU: BAR_TYPE from the BarFormat setting, MRKR_BAR_TYPE 0, the rest empty.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM TPLU WHERE BAR_TYPE = 7")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM TPLU WHERE MRKR_BAR_TYPE = 0")).toInt(),
              2);
    // GLAZE, UPLDMKR and MRKR_STATUS get no fill, so each must be NULL in both rows.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM TPLU WHERE GLAZE IS NULL AND "
                                   "UPLDMKR IS NULL AND MRKR_STATUS IS NULL"))
                  .toInt(),
              2);
    // TPLU2: confirmed, ten empty picture slots, not deleted; HI700 fields present.
    QSqlQuery filled = sql(QStringLiteral("SELECT count(*) FROM TPLU2 WHERE APPROVED = ? AND "
                                          "FILIAXDELETED = ? AND PLUPICTS = ?"),
                           {true, false, QString(20, QLatin1Char('0'))});
    // Expected values are bound as parameters: APPROVED true, FILIAXDELETED false and PLUPICTS as
    // twenty '0' characters for the ten empty slots.
    ASSERT_TRUE(filled.next());
    EXPECT_EQ(filled.value(0).toInt(), 2);
    // Every field of the four definitions must now be a column, the addedByUpgrade ones included.
    // A miss is reported as table.field.
    for (const TableDef* table :
         {findTable(QStringLiteral("TPLU")), findTable(QStringLiteral("TPLU2")),
          findTable(QStringLiteral("TShop")), findTable(QStringLiteral("ScaleKbrd"))}) {
        for (const FieldDef& field : table->fields)
            EXPECT_TRUE(hasColumn(table->name, field.name))
                << table->name.toStdString() << "." << field.name.toStdString();
    }
    // ScaleKbrd: operator key off, the existing layout kept.
    QSqlQuery layout =
        sql(QStringLiteral("SELECT OPER_KEY, Key1, Key120 FROM ScaleKbrd WHERE Num = 3"));
    ASSERT_TRUE(layout.next());
    // OPER_KEY must hold false, not NULL, hence both the isNull and toBool checks. The new Key120
    // stays NULL while Key1 keeps 10000007.
    EXPECT_FALSE(layout.value(0).isNull());
    EXPECT_FALSE(layout.value(0).toBool());
    EXPECT_EQ(layout.value(1).toInt(), 10000007);
    EXPECT_TRUE(layout.value(2).isNull());
    // The plain-text password became a hash that still verifies.
    const QString stored = value(QStringLiteral("SELECT UserPassword FROM USERS")).toString();
    // The two checks together show the stored text is no longer the plain password, yet it still
    // accepts it.
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_TRUE(verifyPassword(QStringLiteral("secret"), stored));
    // The old tables had no indexes: they got theirs.
    EXPECT_EQ(
        database().dialect().indexes(connection().db(), QString(), QStringLiteral("TPLU")).size(),
        qsizetype(findTable(QStringLiteral("TPLU"))->indexes.size()));

    // The upgrade is done once: a second check changes nothing, also not the fills.
    sql(QStringLiteral("UPDATE TPLU2 SET APPROVED = ? WHERE PLUNUMBER = 1"), {false});
    // APPROVED of PLU 1 was set to false just before this. If the second check ran the fill again,
    // it would return to true and the dump or the last assertion would differ.
    const QStringList before = test::schemaDump(connection());
    SchemaCheck again = check(3);
    ASSERT_TRUE(again.run());
    // An empty action list means the second check found nothing to create, add or fill.
    EXPECT_EQ(again.actions(), QStringList());
    EXPECT_EQ(test::schemaDump(connection()), before);
    EXPECT_FALSE(value(QStringLiteral("SELECT APPROVED FROM TPLU2 WHERE PLUNUMBER = 1")).toBool());
}

TEST_P(SchemaUpgradeTest, DatabaseWithoutTheAcknowledgedRecordsTableGetsIt) {
    // A first full check builds every table, so after the drop only DeviceRecordDigests is
    // missing.
    ASSERT_TRUE(check().run());
    sql(QStringLiteral("DROP TABLE DeviceRecordDigests"));

    SchemaCheck c = check();
    ASSERT_TRUE(c.run()) << c.failure()->details.toStdString();
    // Exactly two actions are expected, in this order: the table, then its indexes.
    EXPECT_EQ(c.actions(),
              (QStringList{QStringLiteral("created table DeviceRecordDigests"),
                           QStringLiteral("created the indexes of DeviceRecordDigests")}));
    // The key index is what lets a second acknowledgement replace the first.
    for (const char* digest : {"aa", "bb"})
        DeviceRecordDigests(connection().db())
            .store({3, QStringLiteral("127.0.0.3"), 0}, {{17, QByteArray(digest)}});
    // Two stores for device 3 and PLU 17, first "aa" and then "bb", must leave one row holding
    // "bb".
    EXPECT_EQ(value(QStringLiteral("SELECT Digest FROM DeviceRecordDigests WHERE Device = 3 AND "
                                   "PLUNUMBER = 17"))
                  .toString(),
              QStringLiteral("bb"));
}

TEST_P(SchemaUpgradeTest, AcknowledgedRecordsOfAnOlderVersionGetTheirTime) {
    ASSERT_TRUE(check().run());
    sql(QStringLiteral("DROP TABLE DeviceRecordDigests"));
    // The table is rebuilt without Acknowledged and filled with one row, as an older version wrote
    // it.
    createWithout(QStringLiteral("DeviceRecordDigests"), {QStringLiteral("Acknowledged")});
    sql(QStringLiteral("INSERT INTO DeviceRecordDigests (Device, PLUNUMBER, IP, Type, Digest) "
                       "VALUES (3, 17, '127.0.0.3', 0, 'aa')"));

    SchemaCheck c = check();
    ASSERT_TRUE(c.run()) << c.failure()->details.toStdString();
    EXPECT_TRUE(hasColumn(QStringLiteral("DeviceRecordDigests"), QStringLiteral("Acknowledged")));
    // When the old row was acknowledged is unknown: the device's next upload is whole.
    const DeviceRecordDigests digests(connection().db());
    const DeviceRecordDigests::Device scale{3, QStringLiteral("127.0.0.3"), 0};
    // Even with a very early cutoff the old row is not returned. The device therefore has no
    // digests to skip.
    EXPECT_TRUE(digests.load(scale, QDateTime(QDate(2000, 1, 1), QTime(0, 0))).empty());
    digests.store(scale, {{17, QByteArray("bb")}});
    // A fresh store stamps the row as acknowledged about now, so a cutoff one minute back returns
    // that single row.
    EXPECT_EQ(digests.load(scale, QDateTime::currentDateTime().addSecs(-60)).size(), 1u);
}

TEST_P(SchemaUpgradeTest, PlusOfAnOlderVersionCountAsChangedAtTheUpgrade) {
    ASSERT_TRUE(check().run());
    sql(QStringLiteral("DROP TABLE TPLU"));
    createWithout(QStringLiteral("TPLU"), {QStringLiteral("CHANGED")});
    // Only CHANGED is dropped. BAR_TYPE is set in the rows so that no other column is missing.
    sql(QStringLiteral("INSERT INTO TPLU (PLUNUMBER, ARTNR, WGRP, BAR_TYPE) VALUES (1, 'a', 1, 0), "
                       "(2, 'b', 1, 0)"));
    // The quick look at start-up sees the missing column and lets the check run.
    EXPECT_FALSE(lookAtSchema(connection()).upToDate);

    // Both bounds are widened by a millisecond, so a stamp taken at the very start or end of the
    // run still falls inside.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    SchemaCheck c = check();
    ASSERT_TRUE(c.run()) << c.failure()->details.toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    // Every old row counts as changed now, so a back office asking for what changed
    // since an earlier time gets them all once.
    QSqlQuery rows = sql(QStringLiteral("SELECT CHANGED FROM TPLU ORDER BY PLUNUMBER"));
    int count = 0;
    while (rows.next()) {
        ++count;
        // Each value goes through pluChangeText and must parse as ISO date-time with milliseconds.
        // Text that does not parse gives an invalid QDateTime, which fails the range check.
        const QDateTime changed =
            QDateTime::fromString(pluChangeText(rows.value(0)), Qt::ISODateWithMs);
        EXPECT_TRUE(changed >= before && changed <= after)
            << pluChangeText(rows.value(0)).toStdString();
    }
    EXPECT_EQ(count, 2);
    // After the upgrade the quick start-up look finds the schema complete, the reverse of its
    // answer before the check.
    EXPECT_TRUE(lookAtSchema(connection()).upToDate);
}

TEST_P(SchemaUpgradeTest, TableThatLostItsIndexesGetsThemBack) {
    ASSERT_TRUE(check().run());
    // A row is added first so the test can show that rebuilding the indexes keeps the data.
    sql(QStringLiteral(
        "INSERT INTO TPLU (PLUNUMBER, ARTNR, WGRP, BAR_TYPE) VALUES (5, 'x', 2, 0)"));
    const TableDef& tplu = *findTable(QStringLiteral("TPLU"));
    for (const IndexDef& index : tplu.indexes)
        sql(QStringLiteral("DROP INDEX %1").arg(physicalIndexName(tplu, index)));
    // Makes sure every index really went, so the count after the check comes from the check alone.
    ASSERT_TRUE(database().dialect().indexes(connection().db(), QString(), tplu.name).isEmpty());

    SchemaCheck c = check();
    ASSERT_TRUE(c.run());
    EXPECT_EQ(database().dialect().indexes(connection().db(), QString(), tplu.name).size(),
              qsizetype(tplu.indexes.size()));
    EXPECT_TRUE(c.actions().contains(QStringLiteral("created the indexes of TPLU")));
    EXPECT_EQ(value(QStringLiteral("SELECT ARTNR FROM TPLU WHERE PLUNUMBER = 5")).toString(),
              QStringLiteral("x"));
}

TEST_P(SchemaUpgradeTest, WrongColumnTypeFailsTheCheckAndStopsIt) {
    // TPLU2 with a text PLU number: the tables after it are not checked.
    sql(QStringLiteral("CREATE TABLE TPLU2 (PLUNUMBER VARCHAR(10), EANDATA2 VARCHAR(100))"));
    // Tables are handled in order: TPLU, before TPLU2, is created, while TShop, after it, is never
    // reached.
    SchemaCheck c = check();
    ASSERT_FALSE(c.run());
    ASSERT_TRUE(c.failure());
    // The summary has a fixed opening line and ends with the step that failed. The details name
    // the offending column and end with the instruction to call the administrator.
    EXPECT_TRUE(
        c.failure()->summary.startsWith(QStringLiteral("Error opening network database.\n")));
    EXPECT_TRUE(c.failure()->summary.endsWith(QStringLiteral("Checking PLU2 table")))
        << c.failure()->summary.toStdString();
    EXPECT_TRUE(c.failure()->details.contains(QStringLiteral("PLUNUMBER")));
    EXPECT_TRUE(c.failure()->details.endsWith(QStringLiteral("Call the administrator")));
    const Dialect& dialect = database().dialect();
    EXPECT_TRUE(dialect.tableExists(connection().db(), QString(), QStringLiteral("TPLU")));
    EXPECT_FALSE(dialect.tableExists(connection().db(), QString(), QStringLiteral("TShop")));
    // Nothing of the failed table was changed.
    EXPECT_FALSE(hasColumn(QStringLiteral("TPLU2"), QStringLiteral("MULTI1TYPE")));
}

TEST_P(SchemaUpgradeTest, TableHeldByAnotherWorkstationIsReportedLocked) {
    createOldLayout();
    QString error;
    // A second connection to the same database opens a transaction and updates a TPLU row, so it
    // holds a lock on TPLU while the check runs.
    const auto other = database().connect(&error);
    ASSERT_TRUE(other) << error.toStdString();
    // The other workstation is in the middle of work on TPLU.
    runSql(other->db(), QStringLiteral("BEGIN"));
    runSql(other->db(), QStringLiteral("UPDATE TPLU SET WGRP = 2 WHERE PLUNUMBER = 1"));

    SchemaCheck c = check();
    ASSERT_FALSE(c.run());
    ASSERT_TRUE(c.failure());
    // The lock is reported with a fixed summary, and the details name the locked table.
    EXPECT_EQ(c.failure()->summary, QStringLiteral("Table is locked by another user"));
    EXPECT_TRUE(c.failure()->details.contains(QStringLiteral("TPLU")));
    runSql(other->db(), QStringLiteral("ROLLBACK"));
    // After the other transaction rolls back, MRKR_STATUS is still missing, so the failed check
    // altered nothing in TPLU.
    EXPECT_FALSE(hasColumn(QStringLiteral("TPLU"), QStringLiteral("MRKR_STATUS")));

    // Once the table is free the check succeeds.
    SchemaCheck later = check();
    // With the lock gone, the same old layout upgrades in full.
    EXPECT_TRUE(later.run());
    EXPECT_TRUE(hasColumn(QStringLiteral("TPLU"), QStringLiteral("MRKR_STATUS")));
}

ZENDRA_ON_BOTH_ENGINES(SchemaUpgradeTest);

} // namespace
} // namespace zendra::catalogue

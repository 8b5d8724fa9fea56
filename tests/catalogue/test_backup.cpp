// Backup copy and maintenance run on both engines.
#include "catalogue/backup.h"
#include "catalogue/schema.h"
#include "catalogue/tdm1.h"
#include "support/database_fixture.h"

#include <QDir>

namespace zendra::catalogue {
namespace {

class BackupTest : public test::DatabaseTest {
protected:
    // Reads one value of the backup copy.
    QVariant backupValue(const QString& query) {
        // On SQLite the backup copy is a separate database in the backup directory, reached
        // through its own connection.
        if (engine() == Engine::SQLite) {
            const Database backup(DatabaseLocation::sqliteIn(dm().backupDirectory()));
            QString error;
            const auto connection = backup.connect(&error);
            EXPECT_TRUE(connection) << error.toStdString();
            // Returning after the failed expectation keeps the null connection from being
            // dereferenced.
            if (!connection)
                return QVariant();
            // An empty argument removes the placeholder, so "%1TPLU" becomes plain "TPLU".
            QSqlQuery q = runSql(connection->db(), QString(query).arg(QString()));
            return q.next() ? q.value(0) : QVariant();
        }
        // On PostgreSQL the copy lives in a schema of the same database, so the placeholder
        // becomes the schema name and a dot.
        QSqlQuery q = sql(QString(query).arg(QLatin1String(kBackupSchema) + QLatin1Char('.')));
        return q.next() ? q.value(0) : QVariant();
    }
    void addPlu(int number, const QString& name) {
        // PLU number and name are bound by position; the bar type is always 0.
        sql(QStringLiteral("INSERT INTO TPLU (PLUNUMBER, COMMODITY1, BAR_TYPE) VALUES (?, ?, 0)"),
            {number, name});
    }
};

TEST_P(BackupTest, CopiesTheTwentyFourTablesAndReplacesTheOldCopy) {
    ASSERT_TRUE(dm().connected()) << reportsText();
    EXPECT_FALSE(dm().AllBackupTablesExist());
    // A Cyrillic name checks that non-ASCII text survives the copy unchanged.
    addPlu(1, QStringLiteral("Сыр"));
    addPlu(2, QStringLiteral("Milk"));
    // This staging-table row must not appear in the backup, which is checked further down.
    sql(QStringLiteral("INSERT INTO tmpPLUTotal (tmpid) VALUES ('x')"));
    ASSERT_TRUE(dm().BackupDatabase()) << reportsText();
    EXPECT_TRUE(dm().AllBackupTablesExist());
    EXPECT_EQ(backupValue(QStringLiteral("SELECT count(*) FROM %1TPLU")).toInt(), 2);
    EXPECT_EQ(
        backupValue(QStringLiteral("SELECT COMMODITY1 FROM %1TPLU WHERE PLUNUMBER = 1")).toString(),
        QStringLiteral("Сыр"));
    // The test inserts no users, so the two USERS rows come from the fixture's starting database.
    EXPECT_EQ(backupValue(QStringLiteral("SELECT count(*) FROM %1USERS")).toInt(), 2);

    // The next copy replaces the old one instead of adding to it.
    sql(QStringLiteral("DELETE FROM TPLU WHERE PLUNUMBER = 2"));
    // After deleting PLU 2, the count is 1. If the new copy were appended to the old one, it would
    // be 3.
    ASSERT_TRUE(dm().BackupDatabase()) << reportsText();
    EXPECT_EQ(backupValue(QStringLiteral("SELECT count(*) FROM %1TPLU")).toInt(), 1);

    // Staging tables and the function names are not part of the copy.
    if (engine() == Engine::PostgreSQL) {
        const Dialect& dialect = database().dialect();
        const QString schema = QLatin1String(kBackupSchema);
        EXPECT_FALSE(dialect.tableExists(connection().db(), schema, QStringLiteral("tmpPLUTotal")));
        EXPECT_FALSE(dialect.tableExists(connection().db(), schema, QStringLiteral("functions")));
        // The backup schema holds exactly 24 tables and nothing else.
        EXPECT_EQ(dialect.tables(connection().db(), schema).size(), 24);
    } else {
        const Database backup(DatabaseLocation::sqliteIn(dm().backupDirectory()));
        QString error;
        const auto c = backup.connect(&error);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->dialect().tables(c->db(), QString()).size(), 24);
        EXPECT_FALSE(c->dialect().tableExists(c->db(), QString(), QStringLiteral("functions")));
    }
}

TEST_P(BackupTest, MissingBackupTableIsNoticed) {
    ASSERT_TRUE(dm().BackupDatabase()) << reportsText();
    if (engine() == Engine::PostgreSQL) {
        // Only one of the 24 tables is dropped, so AllBackupTablesExist must notice a single gap.
        sql(QStringLiteral("DROP TABLE %1.Log").arg(QLatin1String(kBackupSchema)));
    } else {
        const Database backup(DatabaseLocation::sqliteIn(dm().backupDirectory()));
        QString error;
        const auto c = backup.connect(&error);
        ASSERT_TRUE(c);
        runSql(c->db(), QStringLiteral("DROP TABLE Log"));
    }
    EXPECT_FALSE(dm().AllBackupTablesExist());
}

TEST_P(BackupTest, MaintenanceKeepsDataAndIndexes) {
    ASSERT_TRUE(dm().connected()) << reportsText();
    // 50 rows go in and 40 are deleted, so maintenance runs on a table with freed space, and
    // exactly 10 rows must survive it.
    for (int i = 1; i <= 50; ++i)
        addPlu(i, QStringLiteral("p%1").arg(i));
    sql(QStringLiteral("DELETE FROM TPLU WHERE PLUNUMBER > 10"));
    ASSERT_TRUE(dm().MaintainDatabase()) << reportsText();
    QSqlQuery count = sql(QStringLiteral("SELECT count(*) FROM TPLU"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 10);
    // Releases the count result before the index lookup runs on the same connection.
    count.finish();
    // The index count on the live table must equal the number of indexes the schema definition
    // declares for TPLU.
    EXPECT_EQ(
        database().dialect().indexes(connection().db(), QString(), QStringLiteral("TPLU")).size(),
        qsizetype(catalogue::findTable(QStringLiteral("TPLU"))->indexes.size()));
    EXPECT_TRUE(errors().reports().empty()) << reportsText();
}

ZENDRA_ON_BOTH_ENGINES(BackupTest);

} // namespace
} // namespace zendra::catalogue

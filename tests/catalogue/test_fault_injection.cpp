// Faults under the catalogue's own jobs: the disk of the backup copy runs full,
// and the database connection dies in the middle of an import. Neither may leave a
// half-written change behind, and the next run must work as if nothing happened.
#include "catalogue/backup.h"
#include "catalogue/tdm1.h"
#include "support/database_fixture.h"
#include "support/import_harness.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace zendra::catalogue {
namespace {

class CatalogueFaults : public test::DatabaseTest {
protected:
    int count(const Connection& on, const QString& table) {
        QSqlQuery query = runSql(on.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return query.next() ? query.value(0).toInt() : -1;
    }
    int backupPluCount() {
        const Database backup(DatabaseLocation::sqliteIn(dm().backupDirectory()));
        QString error;
        const auto on = backup.connect(&error);
        EXPECT_TRUE(on) << error.toStdString();
        return on ? count(*on, QStringLiteral("TPLU")) : -1;
    }
};

// Writes beyond `bytes` in any file of this process fail with EFBIG, as on a full
// disk, until the object goes away.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

TEST_P(CatalogueFaults, BackupOntoAFullDiskFailsAndKeepsThePreviousCopy) {
    if (engine() != Engine::SQLite)
        GTEST_SKIP() << "the PostgreSQL copy lives inside the server's own storage";
    ASSERT_TRUE(dm().connected()) << reportsText();
    sql("INSERT INTO TPLU (PLUNUMBER, COMMODITY1, BAR_TYPE) VALUES (1, 'First', 0)");
    ASSERT_TRUE(dm().BackupDatabase()) << reportsText();
    ASSERT_EQ(backupPluCount(), 1);

    // Enough new rows that the copy must grow its file.
    connection().db().transaction();
    for (int number = 2; number <= 3000; ++number)
        sql("INSERT INTO TPLU (PLUNUMBER, COMMODITY1, BAR_TYPE) VALUES (?, ?, 0)",
            {number,
             QStringLiteral("Product with a name long enough to fill pages %1").arg(number)});
    connection().db().commit();
    const QString backupFile =
        BackupCopy(connection(), dm().backupDirectory(), texts(), errors()).backupFile();
    const qint64 size = QFileInfo(backupFile).size();
    ASSERT_GT(size, 0) << backupFile.toStdString();
    errors().clear();
    {
        FileSizeLimit full(rlim_t(size) + 4096);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(dm().BackupDatabase()) << "a copy that did not fit was reported as made";
    }
    EXPECT_FALSE(errors().reports().empty());
    EXPECT_EQ(backupPluCount(), 1) << "the previous copy was damaged";

    // Room again: the next copy is whole.
    ASSERT_TRUE(dm().BackupDatabase()) << reportsText();
    EXPECT_EQ(backupPluCount(), 3000);
}

TEST_P(CatalogueFaults, ConnectionLostDuringAnImportLeavesNoHalfWrittenStep) {
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "an SQLite file cannot be taken away from an open connection";
    // The server ends the importing connection while it stores the third product.
    sql("CREATE FUNCTION end_this_connection() RETURNS trigger AS $$ BEGIN "
        "IF (SELECT COUNT(*) FROM TPLU) >= 2 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
    sql("CREATE TRIGGER end_connection BEFORE INSERT ON TPLU FOR EACH ROW "
        "EXECUTE FUNCTION end_this_connection()");
    // Barcode, article (the PLU number), department, group, goods type, price
    // base, price, date, tare, name.
    const QByteArray file = "A,1,1,1,1,0,0,1,0,0,One\nA,2,2,1,1,0,0,1,0,0,Two\n"
                            "A,3,3,1,1,0,0,1,0,0,Three\nA,4,4,1,1,0,0,1,0,0,Four\n";
    {
        test::ImportHarness harness(connection(), environment().root());
        harness.drop("a.txt", file);
        EXPECT_FALSE(harness.run()) << "an import without its database was reported as done";
        EXPECT_TRUE(harness.waiting("a.txt") || harness.failed("a.txt"))
            << "the file was thrown away although nothing was stored";
    }

    QString error;
    const auto fresh = database().connect(&error);
    ASSERT_TRUE(fresh) << error.toStdString();
    EXPECT_EQ(count(*fresh, QStringLiteral("TPLU")), 0);
    runSql(fresh->db(), QStringLiteral("DROP TRIGGER end_connection ON TPLU"));

    // The next import on a new connection stores the whole file.
    test::ImportHarness harness(*fresh, environment().root());
    harness.drop("a.txt", file);
    EXPECT_TRUE(harness.run()) << harness.describe();
    EXPECT_EQ(count(*fresh, QStringLiteral("TPLU")), 4);
}

ZENDRA_ON_BOTH_ENGINES(CatalogueFaults);

} // namespace
} // namespace zendra::catalogue

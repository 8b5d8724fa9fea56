// A write on an SQLite connection while another writer holds the database: it
// waits for the other's commit and then succeeds, and when the other never lets
// go it fails with the engine's "locked" error instead of waiting for ever.
#include "catalogue/sqlite_handle.h"
#include "support/database_fixture.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace zendra::catalogue {
namespace {

// Another writer on the same file, through SQLite directly: it takes the write
// lock at once and holds it until release().
class OtherWriter {
public:
    explicit OtherWriter(const QString& file) {
        sqlite3_open(QFile::encodeName(file).constData(), &handle_);
        ok_ = sqlite3_exec(handle_, "BEGIN IMMEDIATE; INSERT INTO lock_probe (n) VALUES (1);",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherWriter() { sqlite3_close(handle_); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    bool ok() const { return ok_; }
    bool release() {
        return sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* handle_ = nullptr;
    bool ok_ = false;
};

class SqliteLockWaits : public test::DatabaseTest {
protected:
    bool wantsSchema() const override { return false; }
    void SetUp() override {
        test::DatabaseTest::SetUp();
        if (engine() != Engine::SQLite)
            GTEST_SKIP() << "file locks are SQLite's own";
        sql(QStringLiteral("CREATE TABLE lock_probe (n INTEGER)"));
    }
    QString file() { return QDir(scratch().directory()).filePath(QLatin1String(kSqliteFileName)); }
    int rows() {
        QSqlQuery query = sql(QStringLiteral("SELECT COUNT(*) FROM lock_probe"));
        return query.next() ? query.value(0).toInt() : -1;
    }
};

TEST_P(SqliteLockWaits, AWriteWaitsForAnotherWritersCommit) {
    OtherWriter other(file());
    ASSERT_TRUE(other.ok());
    std::future<bool> released = std::async(std::launch::async, [&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return other.release();
    });
    QSqlQuery insert(connection().db());
    const bool inserted = insert.exec(QStringLiteral("INSERT INTO lock_probe (n) VALUES (2)"));
    ASSERT_TRUE(released.get());
    EXPECT_TRUE(inserted) << insert.lastError().text().toStdString();
    EXPECT_EQ(rows(), 2);
}

TEST_P(SqliteLockWaits, AWriteGivesUpWhenTheLockIsNeverReleased) {
    OtherWriter other(file());
    ASSERT_TRUE(other.ok());
    QSqlQuery insert(connection().db());
    EXPECT_FALSE(insert.exec(QStringLiteral("INSERT INTO lock_probe (n) VALUES (2)")));
    EXPECT_TRUE(insert.lastError().text().contains(QLatin1String("locked")))
        << insert.lastError().text().toStdString();
    ASSERT_TRUE(other.release());
    EXPECT_EQ(rows(), 1);
}

ZENDRA_ON_BOTH_ENGINES(SqliteLockWaits);

} // namespace
} // namespace zendra::catalogue

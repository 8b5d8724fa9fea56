// An engine whose PostgreSQL connections the server drops in the middle of a
// job (every session of its database ended from another connection, as a
// restart of the server would): the job is reported as failed, the busy mark
// it held is cleared all the same, what was committed before stays, the upload
// log rows of the failed job are written, and the next request works.
// Addresses 127.0.24.71-72.
#include "devsim/scale_simulator.h"
#include "platform/icmp_echo.h"
#include "platform/unique_fd.h"
#include "silent_scale.h"
#include "support/database_fixture.h"
#include "support/workstation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using zendra::test::SilentScale;

namespace {

using zendra::test::Workstation;

// The test's own connection to the scratch database.
class Admin {
public:
    explicit Admin(const zendra::catalogue::DatabaseLocation& location) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kName);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.databaseName);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Admin() {
        QSqlDatabase::database(kName, false).close();
        QSqlDatabase::removeDatabase(kName);
    }
    QSqlQuery run(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(kName, false));
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return query;
    }
    int number(const QString& sql) {
        QSqlQuery query = run(sql);
        return query.next() ? query.value(0).toInt() : -1;
    }

private:
    static constexpr const char* kName = "connection-loss-admin";
};

QByteArray salesRecord(int plu) {
    QByteArray record(70, '\0');
    record.replace(0, 4, QByteArray::fromHex(QByteArray::number(plu).rightJustified(8, '0')));
    record.replace(24, 10, QByteArray::fromHex("00020000150000000450"));
    return record;
}

TEST(ConnectionLoss, TheJobFailsTheNextRequestWorksNothingCommittedIsLost) {
    if (zendra::test::testPostgresUrl().isEmpty())
        GTEST_SKIP() << "needs the PostgreSQL test server: set ZENDRA_TEST_PG_URL";
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    zendra::test::ScratchDatabase database(zendra::catalogue::Engine::PostgreSQL);
    ASSERT_TRUE(database.ok()) << database.error().toStdString();

    Workstation station;
    station.set("Communication/DatabaseURL", database.url());
    for (const char* kind : {"PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"})
        station.set(QStringLiteral("UPLDFiles/%1").arg(kind), "false");
    const QString group =
        station.cli({"group", "add", station.cli({"dept", "add", "Main"}), "Fruit"});
    station.cli({"plu", "add", group});
    for (const char* number : {"71", "72"})
        station.cli({"device", "add", "--ip", QStringLiteral("127.0.24.%1").arg(number), "--type",
                     "0", "--name", QStringLiteral("Counter %1").arg(number)});
    station.cli({"device", "activate", "71", "72"});
    station.cli({"bind", "10", group, "71", "72"});

    // Scale 71 answers and holds sales; scale 72 keeps the report job waiting.
    zendra::devsim::ScaleSimulator first(QStringLiteral("127.0.24.71"), 71);
    ASSERT_TRUE(first.start());
    first.serveFile(0x26, {salesRecord(7), salesRecord(8)});
    auto waiting = std::make_unique<SilentScale>("127.0.24.72", 2072);
    ASSERT_TRUE(waiting->listening());

    ASSERT_TRUE(station.startEngine()) << station.engine()->err().toStdString();
    ASSERT_EQ(station.run({"signal", "ZENDRADownLoadReport_Event"}).exitCode, 0);
    ASSERT_TRUE(waiting->waitForJob());

    Admin admin(database.location());
    EXPECT_EQ(admin.number("select count(*) from Report where Scale = 71"), 2)
        << "scale 71's totals were committed before the job went on";
    EXPECT_EQ(admin.number("select count(*) from SETUP where NUM = 72 and UPLDBusy"), 1);
    // Every other session of the database ends: the job's, the upload log's, the
    // data module's.
    EXPECT_GE(admin.number("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                           "where datname = current_database() and pid <> pg_backend_pid()"),
              2);
    waiting->release();
    ASSERT_TRUE(station.engine()->waitFor(" : datacom failed!"))
        << station.engine()->out().toStdString();

    // The next request on new connections: an upload to both scales.
    waiting.reset();
    zendra::devsim::ScaleSimulator second(QStringLiteral("127.0.24.72"), 72);
    QString error;
    ASSERT_TRUE(second.start(&error)) << error.toStdString();
    ASSERT_EQ(station.run({"signal", "ZENDRAStartUpload_Event"}).exitCode, 0);
    ASSERT_TRUE(station.engine()->waitFor("datacom sucessfully completed!"))
        << station.engine()->out().toStdString();
    EXPECT_FALSE(second.received(0x25).empty()) << "scale 72 got the PLU list";
    EXPECT_EQ(station.stopEngine(), 0) << station.engine()->err().toStdString();

    EXPECT_EQ(admin.number("select count(*) from SETUP where UPLDBusy"), 0)
        << "the mark of the job that lost its connection was cleared";
    EXPECT_EQ(admin.number("select count(*) from Report where Scale = 71"), 2);
    EXPECT_EQ(admin.number("select count(*) from TPLU"), 1);
    // The end-of-job rows of the failed report (14) and of the upload (15).
    EXPECT_EQ(admin.number("select count(*) from Log where Scale = 0 and UPLDObject = 14"), 1);
    EXPECT_EQ(admin.number("select count(*) from Log where Scale = 0 and UPLDObject = 15"), 1);
}

} // namespace

// Sessions shared by the jobs of one thread: while a thread shares its
// connections, the next connection it opens takes over the session the last
// one left, but only an idle session that still works; other threads, and the
// thread once it stops sharing, get sessions of their own.
#include "catalogue/database_errors.h"
#include "support/database_fixture.h"

#include <QSqlQuery>

#include <chrono>
#include <thread>

namespace zendra::catalogue {
namespace {

class ConnectionSharingTest : public test::DatabaseTest {
protected:
    std::unique_ptr<Connection> open() {
        QString error;
        auto connection = database().connect(&error);
        EXPECT_TRUE(connection) << error.toStdString();
        return connection;
    }
    // The session's identity: the server process, or the QtSql connection on SQLite.
    QString session(const Connection& connection) {
        if (engine() == Engine::PostgreSQL)
            return QString::number(backendPid(connection));
        return connection.name();
    }
    static bool works(const Connection& connection) {
        QSqlQuery query(connection.db());
        return query.exec(QStringLiteral("SELECT 1")) && query.next() &&
               query.value(0).toInt() == 1;
    }
};

TEST_P(ConnectionSharingTest, TheNextConnectionOfTheThreadTakesTheIdleSession) {
    QString first;
    QString name;
    {
        ConnectionSharing sharing(database());
        {
            auto connection = open();
            first = session(*connection);
            name = connection->name();
        }
        auto again = open();
        EXPECT_EQ(session(*again), first);
        EXPECT_TRUE(works(*again));
        // Two at once: the second is a session of its own.
        auto other = open();
        const QString otherName = other->name();
        EXPECT_NE(otherName, again->name());
        // The first closed is kept, the second closed for good.
        other.reset();
        again.reset();
        EXPECT_FALSE(QSqlDatabase::contains(name));
        auto third = open();
        EXPECT_EQ(third->name().toStdString(), otherName.toStdString());
        name = otherName;
    }
    // The sharing is over: the kept session was closed with it.
    EXPECT_FALSE(QSqlDatabase::contains(name));
    auto fresh = open();
    EXPECT_NE(fresh->name(), name);
}

TEST_P(ConnectionSharingTest, ASessionLeftInATransactionOrEndedIsNotHandedOver) {
    ConnectionSharing sharing(database());
    QString name;
    {
        auto connection = open();
        name = connection->name();
        runSql(connection->db(), QStringLiteral("BEGIN"));
        runSql(connection->db(), QStringLiteral("CREATE TABLE half_done (n INTEGER)"));
    }
    auto next = open();
    EXPECT_NE(next->name(), name);
    EXPECT_FALSE(QSqlDatabase::contains(name));
    // What the abandoned transaction did was undone when its session was closed.
    EXPECT_THROW(runSql(next->db(), QStringLiteral("SELECT n FROM half_done")), DatabaseError);

    if (engine() != Engine::PostgreSQL)
        return;
    // The server ends the kept session: the next job gets a new one that works.
    const int pid = backendPid(*next);
    name = next->name();
    next.reset();
    runSql(connection().db(), QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    // The server's notice reaches the kept session's socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto afterEnd = open();
    EXPECT_NE(afterEnd->name(), name);
    EXPECT_NE(backendPid(*afterEnd), pid);
    EXPECT_TRUE(works(*afterEnd));
}

TEST_P(ConnectionSharingTest, OnlyTheSharingThreadKeepsAndTakes) {
    ConnectionSharing sharing(database());
    QString kept;
    {
        auto connection = open();
        kept = connection->name();
    }
    // Another thread neither takes this thread's session nor leaves one for it.
    QString elsewhere;
    std::thread other([&] {
        auto connection = open();
        elsewhere = connection->name();
        EXPECT_NE(elsewhere, kept);
    });
    other.join();
    EXPECT_FALSE(QSqlDatabase::contains(elsewhere));
    auto mine = open();
    EXPECT_EQ(mine->name().toStdString(), kept.toStdString());

    // Nested sharing on one thread: the inner end keeps the session for the outer.
    mine.reset();
    { ConnectionSharing inner(database()); }
    EXPECT_TRUE(QSqlDatabase::contains(kept));
    EXPECT_EQ(open()->name().toStdString(), kept.toStdString());
}

ZENDRA_ON_BOTH_ENGINES(ConnectionSharingTest);

} // namespace
} // namespace zendra::catalogue

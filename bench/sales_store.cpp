// Times the raw material of the sales reports: storing 1,000,000 downloaded
// sales as the download job stores one read, in one transaction handed over in
// pieces, then the transactional report's staging inserts over all of them
// (operator sessions and PLU sales of every device for the whole period).
// Prints wall-clock and processor milliseconds of each step.
//
// Usage: bench_sales_store [SALES [DATABASE_URL]]
//   without a URL: a new SQLite catalogue in a temporary directory;
//   with postgresql://...: that (empty or disposable) database, tables replaced.
#include "catalogue/sales/sales_store.h"
#include "catalogue/database.h"
#include "catalogue/dialect.h"
#include "catalogue/schema.h"
#include "catalogue/schema_check.h"
#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using namespace zendra;

namespace {

// Sales go round-robin to devices 1 to 10, and each device gets one operator session per day over
// the kDays days, so 300 sessions in all.
constexpr int kDevices = 10;
constexpr int kDays = 30;

// Processor time of the whole process, every thread included, in milliseconds; the sub-millisecond
// part is dropped.
qint64 cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Both clocks start when a Step is constructed, so it is declared at the top of the block it
// times. The rate is 0 under 1 ms to avoid dividing by zero; 1,000,000 rows in 2,000 ms prints
// 500000 rows/s.
struct Step {
    QElapsedTimer wall;
    qint64 cpuStart = cpuMs();
    Step() { wall.start(); }
    void print(const char* what, long long count) const {
        const qint64 ms = wall.elapsed();
        std::printf("%s: %lld rows, %lld ms wall, %lld ms cpu, %.0f rows/s\n", what, count,
                    static_cast<long long>(ms), static_cast<long long>(cpuMs() - cpuStart),
                    ms > 0 ? double(count) * 1000.0 / double(ms) : 0.0);
    }
};

// Returns -1 when the query yields no row. The table name is joined into the SQL text rather than
// bound.
long long count(const QSqlDatabase& db, const char* table) {
    QSqlQuery q =
        catalogue::runSql(db, QStringLiteral("select count(*) from ") + QString::fromLatin1(table));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Drops every catalogue table so that a PostgreSQL database starts empty.
void dropTables(const catalogue::Connection& connection) {
    // "if exists" lets a new database pass, and "cascade" also drops objects that depend on a
    // table, whatever order the tables are listed in.
    for (const catalogue::TableDef& table : catalogue::catalogueTables())
        catalogue::runSql(connection.db(),
                          QStringLiteral("drop table if exists %1 cascade").arg(table.name));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument reads as 0 sales.
    const int sales = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temporary;
    // Configuration lookups made during the run resolve under the temporary directory, not the
    // user's.
    qputenv("XDG_CONFIG_HOME", (temporary.path() + QStringLiteral("/config")).toUtf8());
    QString error;
    std::optional<catalogue::DatabaseLocation> location =
        catalogue::DatabaseLocation::sqliteIn(temporary.path());
    // On a bad URL fromUrl leaves the optional empty and fills error.
    if (argc > 2)
        location = catalogue::DatabaseLocation::fromUrl(QString::fromLocal8Bit(argv[2]), &error);
    if (!location) {
        std::fprintf(stderr, "bad database URL: %s\n", qPrintable(error));
        return 2;
    }
    const catalogue::Database database(*location);
    const auto connection = database.connect(&error);
    if (!connection) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    const localisation::TLanguageConvertor language;
    try {
        // Only PostgreSQL needs emptying; the SQLite catalogue is new in a fresh temporary
        // directory.
        if (connection->dialect().engine() == catalogue::Engine::PostgreSQL)
            dropTables(*connection);
    } catch (const catalogue::DatabaseError& e) {
        std::fprintf(stderr, "cannot empty the database: %s\n", qPrintable(e.message()));
        return 1;
    }
    // Creates the catalogue tables, including those just dropped.
    catalogue::SchemaCheck schema(*connection, language, 0);
    if (!schema.run()) {
        std::fprintf(stderr, "cannot create the catalogue\n");
        return 1;
    }
    catalogue::Settings settings;
    platform::CollectingErrorSink errors;
    const catalogue::OperationContext context{*connection, settings, errors, language};
    catalogue::SalesStore store(context);
    const QDateTime start(QDate(2026, 11, 1), QTime(0, 0));
    // 30 × 86400 = 2,592,000 seconds; the sales are spread over this span.
    const qint64 spanSeconds = qint64(kDays) * 86400;

    // One operator session per device and day, covering its sales.
    {
        catalogue::SalesBatch batch(store);
        for (int device = 1; device <= kDevices; ++device)
            for (int day = 0; day < kDays; ++day) {
                const QDateTime morning = start.addDays(day);
                // Each session runs from midnight, the log-in, to 23:59:59 the same day (86399 s
                // later), the event of kind 2. That makes 600 events for 300 sessions.
                store.StoreOperatorEvent(device,
                                         {device, morning, catalogue::OperatorEvent::kLogIn});
                store.StoreOperatorEvent(device, {device, morning.addSecs(86399), 2});
            }
        if (!batch.commit()) {
            std::fprintf(stderr, "storing the operator sessions failed\n");
            return 1;
        }
    }

    // As a download stores them: the sales read are handed over in pieces of
    // kBatchPieceOperations and committed together when the read has ended.
    {
        // The timer starts before the sales are generated, so building and copying them in memory
        // count in the step.
        const Step step;
        std::vector<catalogue::DeviceSale> read;
        read.reserve(std::size_t(sales));
        for (int i = 0; i < sales; ++i) {
            catalogue::SaleTransaction sale;
            // PLUs cycle 1..5000, weights 0.125..1.124, quantities 1..3, amounts 1.5..71.4.
            sale.plu = std::uint32_t(1 + i % 5000);
            sale.weight = platform::Fixed4::fromDouble(0.125 + (i % 1000) / 1000.0);
            sale.quantity = std::uint16_t(1 + i % 3);
            sale.amount = platform::Fixed4::fromDouble(1.5 + (i % 700) / 10.0);
            // Sale i lies i × 2,592,000 / sales seconds after the start. For 1,000,000 sales, i =
            // 500,000 falls at 1,296,000 s, 16 November 00:00. The product is taken in qint64
            // because 999,999 × 2,592,000 overflows int. The last sale stays before the window's
            // end.
            sale.time = start.addSecs(qint64(i) * spanSeconds / sales);
            read.push_back({1 + i % kDevices, sale});
        }
        catalogue::SalesBatch batch(store);
        // The callable stops at the first piece that is not fully stored and returns false.
        const bool stored = store.StorePiece([&] {
            for (std::size_t first = 0; first < read.size();
                 first += std::size_t(catalogue::kBatchPieceOperations)) {
                const std::size_t end =
                    std::min(read.size(), first + std::size_t(catalogue::kBatchPieceOperations));
                const std::vector<catalogue::DeviceSale> piece(read.begin() + qsizetype(first),
                                                               read.begin() + qsizetype(end));
                // StoreSales reports how many sales it stored; any shortfall aborts the whole
                // read.
                if (store.StoreSales(piece) != piece.size())
                    return false;
            }
            return true;
        });
        // The commit is only tried when every piece was stored.
        if (!stored || !batch.commit()) {
            std::fprintf(stderr, "storing the sales failed\n");
            return 1;
        }
        step.print("StoreSales in one batch", sales);
    }

    // The report's staging statements, for every device and the whole period.
    const bool postgres = connection->dialect().engine() == catalogue::Engine::PostgreSQL;
    // The casts give the bound tag and time the column types PostgreSQL needs in the select list
    // of an insert … select; SQLite takes the plain parameters.
    const QString tag = postgres ? QStringLiteral("cast(? as varchar(64))") : QStringLiteral("?");
    const QString now = postgres ? QStringLiteral("cast(? as timestamp)") : QStringLiteral("?");
    const QString sessionTag = QStringLiteral("vozod") + QDateTime::currentDateTime().toString();
    // This is the last second of day 29, 30 November 23:59:59.
    const QDateTime windowEnd = start.addDays(kDays).addSecs(-1);
    try {
        const QSqlDatabase db = connection->db();
        const Step step;
        if (!store.ClearStagingTables())
            throw catalogue::DatabaseError(QStringLiteral("clearing the staging tables failed"));
        const QDateTime staged = QDateTime::currentDateTime();
        // The first two values fill the select list. The five others pick sessions that ended
        // between three days before the start and windowEnd, or that ended at or after windowEnd
        // and logged in within that same range. All 300 sessions match the first branch.
        catalogue::runSql(
            db,
            QStringLiteral("insert into tmpclerklog select %1, c.*, %2 from clerklog c where "
                           "((c.logoutdatetime >= ? and c.logoutdatetime <= ?) or "
                           "(c.logoutdatetime >= ? and (c.logindatetime <= ? and "
                           "c.logindatetime >= ?)))")
                .arg(tag, now),
            {sessionTag, staged, start.addDays(-3), windowEnd, windowEnd, windowEnd,
             start.addDays(-3)});
        // The bounds are inclusive on both ends, and every generated sale lies inside them.
        catalogue::runSql(db,
                          QStringLiteral("insert into tmpplutotal select %1, p.*, %2 from "
                                         "plutotal p where p.logdatetime >= ? and "
                                         "p.logdatetime <= ?")
                              .arg(tag, now),
                          {sessionTag, staged, start, windowEnd});
        // The counts are evaluated as arguments before print reads the clocks, so the two count
        // queries are part of the timed step.
        step.print("Staging inserts of the transactional report",
                   count(db, "tmpplutotal") + count(db, "tmpclerklog"));
        // Every stored sale must be staged; otherwise the run fails.
        if (count(db, "tmpplutotal") != sales) {
            std::fprintf(stderr, "staged %lld of %d sales\n", count(db, "tmpplutotal"), sales);
            return 1;
        }
        // The result of this second clearing is not checked.
        store.ClearStagingTables();
    } catch (const catalogue::DatabaseError& e) {
        std::fprintf(stderr, "staging failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

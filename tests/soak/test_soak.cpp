// Several workstations under load on one PostgreSQL database: four engines
// (`zendra-cli serve`, each its own user's settings, exchange directory and
// engine) and twenty simulated scales on 127.0.23.1-20. Uploads, imports and
// sales report downloads are asked of random engines at random moments (seeded;
// the seed is printed, ZENDRA_SOAK_SEED repeats a run) for ZENDRA_SOAK_SECONDS
// (default 30; scripts/soak runs it longer). Then the engines stop, each
// workstation imports what its exchange directory still holds and one
// upload reads every scale once more, one engine at a time. Checked:
//  - no scale served two sessions at once, and no busy mark is left;
//  - no import failed (a lost race is run again; no file in a failed folder);
//  - the catalogue equals one import, by one engine into a fresh database, of
//    the files imported. The files may share records, but a record reads the
//    same in every file, so the order of imports does not matter;
//  - the sales each scale held were stored once: the automatic report rows of
//    a scale and PLU add up to what the scale held (read twice, they would add
//    up to twice that), every scale was cleared, and the report read without
//    clearing holds at most one row per scale and PLU, equal to those totals.
#include "devsim/scale_simulator.h"
#include "platform/icmp_echo.h"
#include "support/database_fixture.h"
#include "support/workstation.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace {

using zendra::devsim::ScaleSimulator;
using zendra::test::ScratchDatabase;
using zendra::test::Workstation;
using namespace std::chrono_literals;

constexpr int kEngines = 4;
constexpr int kScales = 20;
constexpr int kPoolFiles = 12;
constexpr int kSharedPlus = 3; // PLUs 1..3 are in every file
constexpr int kOwnPlus = 6;    // file f also has PLUs 100 f + 1..6
constexpr int kSoldPlus = 3;   // each scale holds totals of PLUs 1..3
constexpr std::uint8_t kSalesFile = 0x26;

QString scaleAddress(int number) {
    return QStringLiteral("127.0.23.%1").arg(number);
}

// Totals a scale holds for one PLU; distinct per scale and PLU.
struct Totals {
    int count = 0;
    int grams = 0;
    int cents = 0;
};
Totals heldTotals(int scale, int plu) {
    return {scale + plu, 100 * scale + 7 * plu, 1000 * scale + 13 * plu};
}

QByteArray bcd(int value, int digits) {
    return QByteArray::fromHex(QByteArray::number(value).rightJustified(digits, '0'));
}

// A sales report record: the PLU, then the first block (count, weight in grams,
// amount in cents); the second block holds nothing.
QByteArray salesRecord(int plu, const Totals& totals) {
    QByteArray record(70, '\0');
    record.replace(0, 4, bcd(plu, 8));
    record.replace(24, 10, bcd(totals.count, 4) + bcd(totals.grams, 8) + bcd(totals.cents, 8));
    return record;
}

QString pluLine(int plu, int group) {
    return QStringLiteral("A,%1,%1,1,%2,0,0,%3.%4,0,0,Item %1")
        .arg(plu)
        .arg(group)
        .arg(plu % 40 + 1)
        .arg(plu % 100, 2, 10, QLatin1Char('0'));
}

// Pool file `index`: the shared department, both groups, the shared PLUs and
// its own, in an order of its own (so that imports running together lock
// shared rows in different orders).
QByteArray poolFile(int index, std::mt19937& random) {
    QStringList lines{QStringLiteral("T,1,Fresh"), QStringLiteral("B,1,1,Dairy"),
                      QStringLiteral("B,2,1,Cheese")};
    for (int plu = 1; plu <= kSharedPlus; ++plu)
        lines << pluLine(plu, 1);
    for (int k = 1; k <= kOwnPlus; ++k)
        lines << pluLine(100 * index + k, k % 2 + 1);
    std::shuffle(lines.begin(), lines.end(), random);
    return lines.join(QLatin1Char('\n')).toLatin1() + '\n';
}

// A connection of the test's own to one database (its own name per use).
class Peek {
public:
    explicit Peek(const ScratchDatabase& database)
        : name_(QStringLiteral("soak-peek-%1").arg(++counter_)) {
        const auto& location = database.location();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setPassword(location.password);
        db.setDatabaseName(location.databaseName);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~Peek() {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Every row as one line of its values, in the order the query gives; the
    // time a PLU was last written differs between any two runs and is left out.
    QStringList rows(const QString& sql) const {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        EXPECT_TRUE(query.exec(sql))
            << sql.toStdString() << ": " << query.lastError().text().toStdString();
        QStringList result;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                if (query.record().fieldName(i).compare(QLatin1String("changed"),
                                                        Qt::CaseInsensitive) != 0)
                    values << (query.isNull(i) ? QStringLiteral("NULL")
                                               : query.value(i).toString());
            result << values.join(QLatin1Char('|'));
        }
        return result;
    }

private:
    static inline int counter_ = 0;
    QString name_;
};

QStringList catalogueDump(const Peek& db) {
    QStringList dump;
    for (const char* sql :
         {"select * from TDEPART order by DEPARTCODE", "select * from TMGROUP order by MGROUPCODE",
          "select * from TPLU order by PLUNUMBER", "select * from TPLU2 order by PLUNUMBER"})
        dump << QString::fromLatin1(sql) << db.rows(QString::fromLatin1(sql));
    return dump;
}

// Settings every workstation shares: the database, the CSV import with its
// backup copy, only PLU lists in an upload, and the automatic report after it
// (which reads each scale's totals and clears them).
void configure(const Workstation& station, const QString& url) {
    station.set("Communication/DatabaseURL", url);
    station.set("Communication/ImportFormat", "1");
    station.set("Communication/EnableBackup", "true");
    station.set("Communication/UploadAfterImport", "false");
    station.set("PLU/ReportAfterIMP", "true");
    for (const char* kind : {"PRN", "SCROLLMSG", "LOG", "ING", "SHP", "DEP", "MGR"})
        station.set(QStringLiteral("UPLDFiles/%1").arg(kind), "false");
    QDir().mkpath(station.root() + QStringLiteral("/inout"));
    station.set("Communication/INOUTDIR", station.root() + QStringLiteral("/inout"));
}

// The department and group the devices are bound to, as the files name them.
void createCatalogueStart(const Workstation& station) {
    const QString department = station.cli({"dept", "add", "Fresh"});
    ASSERT_EQ(department, QStringLiteral("1"));
    ASSERT_EQ(station.cli({"group", "add", department, "Dairy"}), QStringLiteral("1"));
}

int envNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

TEST(Soak, FourEnginesTwentyScalesOneDatabase) {
    if (zendra::test::testPostgresUrl().isEmpty())
        GTEST_SKIP() << "needs the PostgreSQL test server: set ZENDRA_TEST_PG_URL";
    if (!zendra::platform::availableIcmpSocket())
        GTEST_SKIP() << "the echo test before each scale needs an ICMP datagram or raw socket";
    const unsigned seed = unsigned(envNumber("ZENDRA_SOAK_SEED", int(std::random_device{}() >> 1)));
    const int seconds = envNumber("ZENDRA_SOAK_SECONDS", 30);
    std::printf("soak: seed %u (ZENDRA_SOAK_SEED=%u repeats it), %d s\n", seed, seed, seconds);
    std::fflush(stdout);
    std::mt19937 random(seed);

    ScratchDatabase shared(zendra::catalogue::Engine::PostgreSQL);
    ASSERT_TRUE(shared.ok()) << shared.error().toStdString();

    std::vector<std::unique_ptr<Workstation>> stations;
    for (int i = 0; i < kEngines; ++i) {
        stations.push_back(std::make_unique<Workstation>());
        configure(*stations.back(), shared.url());
    }
    Workstation& first = *stations.front();
    createCatalogueStart(first);

    std::vector<std::unique_ptr<ScaleSimulator>> scales;
    for (int n = 1; n <= kScales; ++n) {
        first.cli({"device", "add", "--ip", scaleAddress(n), "--type", "0", "--name",
                   QStringLiteral("Scale %1").arg(n)});
        auto scale = std::make_unique<ScaleSimulator>(scaleAddress(n), n);
        QString error;
        ASSERT_TRUE(scale->start(&error)) << error.toStdString();
        std::vector<QByteArray> sales;
        for (int plu = 1; plu <= kSoldPlus; ++plu)
            sales.push_back(salesRecord(plu, heldTotals(n, plu)));
        scale->serveFile(kSalesFile, sales);
        scales.push_back(std::move(scale));
    }
    QStringList numbers;
    for (int n = 1; n <= kScales; ++n)
        numbers << QString::number(n);
    first.cli(QStringList{"device", "activate"} + numbers);
    first.cli(QStringList{"bind", "10", "1"} + numbers);

    std::vector<QByteArray> pool;
    for (int i = 0; i < kPoolFiles; ++i)
        pool.push_back(poolFile(i + 1, random));

    // One after another: each runs the start-up check of the shared database.
    for (auto& station : stations)
        ASSERT_TRUE(station->startEngine()) << station->engine()->err().toStdString();

    // The random phase. A request an engine drops because it is busy is simply
    // dropped; a file dropped for an import stays until an import takes it.
    std::set<int> dropped;
    std::map<QString, int> taken; // request -> times an engine took it
    int fileNumber = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uniform_int_distribution<int> pickStation(0, kEngines - 1);
    std::uniform_int_distribution<int> pickAction(0, 2);
    std::uniform_int_distribution<int> pickFile(0, kPoolFiles - 1);
    std::uniform_int_distribution<int> pause(0, 250);
    while (std::chrono::steady_clock::now() < end) {
        Workstation& station = *stations[std::size_t(pickStation(random))];
        QString request;
        switch (pickAction(random)) {
        case 0:
            request = QStringLiteral("ZENDRAStartUpload_Event");
            break;
        case 1:
            request = QStringLiteral("ZENDRADownLoadReport_Event");
            break;
        default: {
            const int file = pickFile(random);
            dropped.insert(file);
            QFile out(station.root() +
                      QStringLiteral("/inout/pool%1-%2.txt").arg(file).arg(++fileNumber));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(pool[std::size_t(file)]);
            out.close();
            request = QStringLiteral("ZENDRAStartImport_Event");
        }
        }
        if (station.run({"signal", request}).exitCode == 0)
            ++taken[request];
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
    for (const auto& [request, count] : taken)
        std::printf("soak: %s taken %d times\n", qPrintable(request), count);

    int racesRunAgain = 0;
    for (auto& station : stations) {
        EXPECT_EQ(station->stopEngine(), 0) << station->engine()->err().toStdString();
        const QString err = station->engine()->err();
        racesRunAgain += int(err.count(QLatin1String("lost a race")));
        for (const char* lost : {"deadlock", "could not serialize"})
            EXPECT_FALSE(err.contains(QLatin1String(lost), Qt::CaseInsensitive))
                << err.toStdString();
    }
    std::printf("soak: import steps that lost a race and ran again: %d\n", racesRunAgain);
    Peek peek(shared);
    EXPECT_EQ(peek.rows("select NUM from SETUP where UPLDBusy order by NUM"), QStringList())
        << "busy marks left after the engines stopped";
    std::printf("soak: deadlocks the server resolved: %s\n",
                qPrintable(peek.rows("select deadlocks from pg_stat_database where datname = "
                                     "current_database()")
                               .join(',')));

    // One engine at a time: what is waiting is imported, then one upload reads
    // every scale.
    for (auto& station : stations) {
        const QDir inout(station->root() + QStringLiteral("/inout"));
        if (!inout.entryList({"*.txt"}, QDir::Files).isEmpty()) {
            const zendra::test::CliResult imported = station->run({"import"});
            EXPECT_EQ(imported.exitCode, 0)
                << imported.out.toStdString() << imported.err.toStdString();
        }
        EXPECT_EQ(inout.entryList({"*.txt"}, QDir::Files), QStringList()) << "files not taken";
        EXPECT_EQ(QDir(inout.filePath("failed")).entryList(QDir::Files), QStringList())
            << "failed imports";
    }
    const zendra::test::CliResult uploaded = first.run({"upload"});
    EXPECT_EQ(uploaded.exitCode, 0) << uploaded.out.toStdString() << uploaded.err.toStdString();
    EXPECT_EQ(peek.rows("select NUM from SETUP where UPLDBusy order by NUM"), QStringList());

    for (const auto& scale : scales) {
        EXPECT_EQ(scale->overlappingSessions(), 0) << "scale " << scale->number();
        EXPECT_TRUE(scale->servedFile(kSalesFile).empty()) << "not cleared: " << scale->number();
    }

    // Sales: stored once.
    QStringList expectedAuto;
    for (int n = 1; n <= kScales; ++n) {
        for (int plu = 1; plu <= kSoldPlus; ++plu) {
            const Totals t = heldTotals(n, plu);
            expectedAuto << QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(n)
                                .arg(plu)
                                .arg(t.count)
                                .arg(t.grams / 1000.0)
                                .arg(t.cents / 100.0);
        }
    }
    EXPECT_EQ(peek.rows("select Scale, PLU, sum(Quantity), sum(Weight), sum(Price) from Report "
                        "where AutoReport group by Scale, PLU order by Scale, PLU"),
              expectedAuto);
    const QStringList manual = peek.rows("select Scale, PLU, Quantity, Weight, Price from Report "
                                         "where not AutoReport order by Scale, PLU");
    for (const QString& row : manual)
        EXPECT_TRUE(expectedAuto.contains(row)) << "manual report row " << row.toStdString();
    EXPECT_EQ(QSet<QString>(manual.begin(), manual.end()).size(), manual.size())
        << "a scale's PLU read twice without clearing: " << manual.join(' ').toStdString();

    // The catalogue: one engine importing the same files into a fresh database.
    ScratchDatabase single(zendra::catalogue::Engine::PostgreSQL);
    ASSERT_TRUE(single.ok()) << single.error().toStdString();
    Workstation reference;
    configure(reference, single.url());
    createCatalogueStart(reference);
    for (int file : dropped) {
        QFile out(reference.root() + QStringLiteral("/inout/pool%1.txt").arg(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pool[std::size_t(file)]);
    }
    const zendra::test::CliResult once = reference.run({"import"});
    ASSERT_EQ(once.exitCode, 0) << once.out.toStdString() << once.err.toStdString();
    const QStringList expected = catalogueDump(Peek(single));
    ASSERT_GT(expected.size(), 4);
    EXPECT_EQ(catalogueDump(peek), expected);
}

} // namespace

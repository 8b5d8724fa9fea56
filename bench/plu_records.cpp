// Times the building of the PLU records of one scale from an SQLite catalogue of
// 100,000 bound products (one query, all records built in memory). Prints the
// median of five runs in milliseconds of CPU time (the figure that does not depend
// on what else the machine runs) and of wall-clock time.
//
// Usage: bench_plu_records [ROWS [DIR]]   (DIR: build the catalogue there and keep it,
// so that a timing script can run other tools over the same rows)
#include "catalogue/database.h"
#include "catalogue/schema_check.h"
#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "scalelink/plu_record_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zendra;

namespace {

qint64 cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir temporary;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(dir);
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
    const catalogue::Database database(catalogue::DatabaseLocation::sqliteIn(dir));
    QString error;
    auto connection = database.connect(&error);
    const localisation::TLanguageConvertor language;
    catalogue::SchemaCheck schema(*connection, language, 0);
    if (!connection || !schema.run()) {
        std::fprintf(stderr, "cannot create the catalogue: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = connection->db();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, BAR_TYPE, SELLDATE, "
        "COMMODITY1, INGRNAME1, INGRNAME2, MESSNAME1) values (?,?,?,?,?,?,?,?,?,?,?)"));
    for (int i = 1; i <= rows; ++i) {
        insert.addBindValue(i);
        insert.addBindValue(1 + i % 9);
        insert.addBindValue(1 + (i % 500) + (i % 100) / 100.0);
        insert.addBindValue(QStringLiteral("23%1").arg(i, 5, 10, QLatin1Char('0')));
        insert.addBindValue(i % 2);
        insert.addBindValue(5);
        insert.addBindValue(i % 10);
        insert.addBindValue(QStringLiteral("Product number %1 with a longer name").arg(i));
        insert.addBindValue(QStringLiteral("Ingredients of product %1").arg(i));
        insert.addBindValue(QStringLiteral("second line"));
        insert.addBindValue(QStringLiteral("Keep cool"));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return 1;
        }
    }
    QSqlQuery bind(db);
    for (int group = 1; group <= 9; ++group)
        bind.exec(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (%1, 1, 10)")
                      .arg(group));
    db.commit();

    const catalogue::Settings settings;
    const scalelink::PluRecordSettings recordSettings = scalelink::pluRecordSettings(settings);
    const scalelink::ScaleTextEncoder encoder(0, language.mode());
    const scalelink::ScaleDevice device{1, QStringLiteral("127.0.0.1"), 0};
    std::vector<qint64> times;
    std::vector<qint64> cpuTimes;
    std::size_t built = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = cpuMs();
        const auto list = scalelink::loadPluRecords(db, device, recordSettings, encoder);
        cpuTimes.push_back(cpuMs() - cpuStart);
        times.push_back(timer.elapsed());
        built = list.records.size();
        if (!list.ok()) {
            std::fprintf(stderr, "building failed: %s\n", qPrintable(list.error));
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::printf("PLU records built: %zu; median CPU %lld ms (min %lld); median wall %lld ms\n",
                built, static_cast<long long>(cpuTimes[2]),
                static_cast<long long>(cpuTimes.front()), static_cast<long long>(times[2]));
    return 0;
}

// Times the building of a packer's PLU file of 10,000 bound products from an
// SQLite catalogue: the rows read and every record built in memory, as the
// packer job does before it connects. Prints the median of five runs in
// milliseconds of CPU and of wall-clock time, and of the building alone.
//
// Usage: bench_packer_records [ROWS]
#include "catalogue/database.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/schema_check.h"
#include "catalogue/settings.h"
#include "channels/packer/packer_catalogue.h"
#include "channels/packer/packer_files.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace zendra;

namespace {

// Builds a temporary SQLite catalogue with the requested number of PLUs in group 1 and a single
// WAAGLOAD row. It then runs the packer path five times: PackerCatalogue reads the PLUs, and a
// record is built for each PLU that packerTakesPlu accepts. Each run records process CPU time,
// wall time and the CPU time of the building alone, and the medians of the three series are
// printed. The two helpers give microsecond CPU readings and the middle of a sample.
qint64 cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // For example, tv_sec 2 and tv_nsec 345678901 give 2,345,678 µs; anything below a microsecond
    // is dropped.
    return static_cast<qint64>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The vector is taken by value, so sorting leaves the caller's samples in their order. With five
// samples, size / 2 = 2 picks the third smallest.
qint64 median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    // Points XDG_CONFIG_HOME into the temporary directory before the database and the settings
    // below are created.
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    const catalogue::Database database(catalogue::DatabaseLocation::sqliteIn(dir.path()));
    QString error;
    auto connection = database.connect(&error);
    const localisation::TLanguageConvertor language;
    // The connection is checked before it is dereferenced. Only connect fills error, so a failing
    // schema check may print an empty message.
    if (!connection || !catalogue::SchemaCheck(*connection, language, 0).run()) {
        std::fprintf(stderr, "cannot create the catalogue: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = connection->db();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, BAR_TYPE, SELLTIME, COMMODITY1, "
        "COMMODITY2) values (?,1,?,?,5,?,?,?)"));
    for (int i = 1; i <= rows; ++i) {
        insert.addBindValue(i);
        // For example, i = 1234 gives 1 + 234 + 34 / 100.0 = 235.34.
        insert.addBindValue(1 + (i % 500) + (i % 100) / 100.0);
        // Pads i to five digits, so i = 42 gives "2300042"; from 100,000 upward the number grows
        // longer.
        insert.addBindValue(QStringLiteral("23%1").arg(i, 5, 10, QLatin1Char('0')));
        insert.addBindValue(i % 100);
        insert.addBindValue(QStringLiteral("Product number %1 with a ").arg(i));
        insert.addBindValue(QStringLiteral("longer name"));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return 1;
        }
    }
    QSqlQuery(db).exec(
        QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 1, 10)"));
    db.commit();

    const catalogue::Settings settings;
    platform::CollectingErrorSink errors;
    const catalogue::OperationContext context{*connection, settings, errors, language};
    const channels::PackerCatalogue packerCatalogue(context, 0);
    const channels::PackerRecordSettings recordSettings =
        channels::PackerRecordSettings::from(settings, channels::kPackerType, 60, language.mode());
    std::vector<qint64> wall, cpu, buildOnly;
    std::size_t built = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuStart = cpuUs();
        // Reading counts in the CPU and wall times but not in buildOnly, whose clock starts after
        // it.
        const auto plus = packerCatalogue.plus(1);
        if (!plus) {
            std::fprintf(stderr, "reading failed\n");
            return 1;
        }
        const qint64 buildStart = cpuUs();
        std::vector<QByteArray> records;
        // Each PLU yields at most one record, so the read count bounds the size.
        records.reserve(plus->size());
        for (const channels::PackerPlu& plu : *plus)
            if (channels::packerTakesPlu(plu, recordSettings))
                records.push_back(channels::packerPluRecord(plu, recordSettings));
        buildOnly.push_back(cpuUs() - buildStart);
        cpu.push_back(cpuUs() - cpuStart);
        // Wall time is kept in microseconds, like the CPU series, and all three are divided by
        // 1000.0 to print milliseconds with one decimal.
        wall.push_back(timer.nsecsElapsed() / 1000);
        // Every run reads the same rows, so the count of the last run stands for all of them.
        built = records.size();
    }
    std::printf("packer PLU records built: %zu; median CPU %.1f ms; median wall %.1f ms; "
                "records alone %.1f ms\n",
                built, median(cpu) / 1000.0, median(wall) / 1000.0, median(buildOnly) / 1000.0);
    return 0;
}

// Times the transactional report on SQLite over 1,000,000 sales and 10,000
// operator sessions (10 devices, 10 operators, 500 PLUs, 30 days): from
// "Show report" (staging, matching, grouping, the preview document) to the
// painted pages of the desktop's print preview, the same to the pages of a PDF
// file, and the CSV file of the "by devices" grouping.
// Prints wall-clock and processor milliseconds of each step.
//
// Usage: bench_trans_report [SALES] [--runs N] [--keep DIR]
//   --runs N repeats the two timed steps N times over the one database.
//   --keep DIR leaves the database in DIR (orvane.db), so that a plain sqlite3
//   run of the same grouping can be timed against it (bench/run does).
//   --reuse takes the database left in the --keep DIR as it is, without filling.
#include "catalogue/database.h"
#include "catalogue/reports/trans_report_output.h"
#include "catalogue/schema_check.h"
#include "localisation/language_convertor.h"
#include "platform/safe_file.h"
#include "printing/report_painter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace zendra;
namespace reports = catalogue::reports;

namespace {

constexpr int kDevices = 10;
constexpr int kOperators = 10;
constexpr int kPlus = 500;
constexpr int kSessions = 10000;
constexpr int kDays = 30;

qint64 cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Step {
    QElapsedTimer wall;
    qint64 cpuStart = cpuMs();
    Step() { wall.start(); }
    void print(const char* what, long long count) const {
        std::printf("%s: %lld rows, %lld ms wall, %lld ms cpu\n", what, count,
                    static_cast<long long>(wall.elapsed()),
                    static_cast<long long>(cpuMs() - cpuStart));
        std::fflush(stdout);
    }
};

void fill(const catalogue::Connection& connection, int sales, const QDateTime& start) {
    const QSqlDatabase db = connection.db();
    catalogue::Transaction transaction(connection);
    QSqlQuery plu(db);
    plu.prepare(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, WGRP, COMMODITY1, BAR_TYPE) "
                               "values (?, ?, 1, ?, 0)"));
    for (int n = 1; n <= kPlus; ++n) {
        plu.addBindValue(n);
        plu.addBindValue(QStringLiteral("A%1").arg(n));
        plu.addBindValue(QStringLiteral("Товар %1").arg(n));
        plu.exec();
    }
    for (int n = 1; n <= kOperators; ++n)
        catalogue::runSql(db,
                          QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, "
                                         "ENDPLU) values (?, ?, '', 0, 0)"),
                          {n, QStringLiteral("Оператор %1").arg(n)});
    for (int n = 1; n <= kDevices; ++n)
        catalogue::runSql(
            db,
            QStringLiteral("insert into SETUP (NUM, IP, Type, Name) "
                           "values (?, ?, 0, ?)"),
            {n, QStringLiteral("127.0.0.%1").arg(n), QStringLiteral("Весы %1").arg(n)});
    // Sessions follow each other on every device and cover the whole period.
    const qint64 span = qint64(kDays) * 86400;
    const int perDevice = kSessions / kDevices;
    QSqlQuery session(db);
    session.prepare(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, "
                                   "LogOUTDateTime, LastClerk) values (?, ?, ?, ?, ?)"));
    for (int device = 1; device <= kDevices; ++device)
        for (int s = 0; s < perDevice; ++s) {
            session.addBindValue(device);
            session.addBindValue(1 + (s + device) % kOperators);
            session.addBindValue(start.addSecs(span * s / perDevice));
            session.addBindValue(start.addSecs(span * (s + 1) / perDevice - 1));
            session.addBindValue(false);
            session.exec();
        }
    QSqlQuery sale(db);
    sale.prepare(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                                "TRANS_TP, LogDateTime) values (?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < sales; ++i) {
        sale.addBindValue(1 + i % kDevices);
        sale.addBindValue(1 + (i / kDevices) % kPlus);
        sale.addBindValue(0.125 + (i % 1000) / 1000.0);
        sale.addBindValue(1 + i % 3);
        sale.addBindValue(1.5 + (i % 700) / 10.0);
        sale.addBindValue(start.addSecs(qint64(i) * span / sales));
        sale.exec();
    }
    transaction.commit();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int sales = 1000000;
    int runs = 1;
    QString keep;
    bool reuse = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--reuse")
            reuse = true;
        else if (std::string_view(argv[i]) == "--keep" && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (std::string_view(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            sales = std::atoi(argv[i]);
    }
    QTemporaryDir temporary;
    const QString directory = keep.isEmpty() ? temporary.path() : keep;
    qputenv("XDG_CONFIG_HOME", (temporary.path() + QStringLiteral("/config")).toUtf8());
    reuse = reuse && !keep.isEmpty() && QFile::exists(directory + QStringLiteral("/orvane.db"));
    if (!reuse)
        QFile::remove(directory + QStringLiteral("/orvane.db"));
    const catalogue::Database database(catalogue::DatabaseLocation::sqliteIn(directory));
    QString error;
    const auto connection = database.connect(&error);
    if (!connection) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(error));
        return 1;
    }
    const localisation::TLanguageConvertor language;
    catalogue::SchemaCheck schema(*connection, language, 0);
    if (!schema.run()) {
        std::fprintf(stderr, "cannot create the catalogue\n");
        return 1;
    }
    const QDateTime start(QDate(2026, 11, 1), QTime(0, 0));
    try {
        const Step step;
        if (!reuse)
            fill(*connection, sales, start);
        step.print("Filling", sales);
    } catch (const catalogue::DatabaseError& e) {
        std::fprintf(stderr, "filling failed: %s\n", qPrintable(e.message()));
        return 1;
    }

    reports::TransOptions options;
    options.from = start.date();
    options.to = start.date().addDays(kDays - 1);
    options.grouping = reports::TransGrouping::Devices;
    const QString tag = QStringLiteral("vozod-bench");
    const auto reportData = [&] {
        reports::TransFailure failure;
        auto data = reports::runTransReport(*connection, options, tag, QDateTime::currentDateTime(),
                                            &failure);
        if (!data)
            std::fprintf(stderr, "report failed: %s\n", qPrintable(failure.message));
        return data;
    };
    for (int run = 0; run < runs; ++run) {
        const Step step;
        const auto data = reportData();
        if (!data)
            return 1;
        const reports::ReportDocument doc = reports::transDocument(language, *data);
        step.print("Report data and document", long(data->lines.size()));
        // As the desktop's preview does it: the printer's preview engine records
        // every page before the first is shown.
        QPrinter printer(QPrinter::HighResolution);
        printing::preparePage(doc, printer);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&doc](QPrinter* pages) { printing::paintReport(doc, *pages); });
        preview.updatePreview();
        step.print("Show report to the painted preview pages", preview.pageCount());
    }
    for (int run = 0; run < runs; ++run) {
        const Step step;
        const auto data = reportData();
        if (!data)
            return 1;
        const reports::ReportDocument doc = reports::transDocument(language, *data);
        // The same pages written as a PDF (compressed pages, embedded fonts).
        QFile sink(temporary.filePath(QStringLiteral("preview.pdf")));
        sink.open(QIODevice::WriteOnly);
        QPdfWriter pages(&sink);
        printing::preparePage(doc, pages);
        const int count = printing::paintReport(doc, pages);
        step.print("Report data to PDF pages", count);
    }
    for (int run = 0; run < runs; ++run) {
        const Step step;
        const auto data = reportData();
        if (!data)
            return 1;
        // As the program saves it: a temporary file, fsync and rename.
        if (!platform::writeFileSafely(
                temporary.filePath(QStringLiteral("report.csv")),
                reports::transCsv(language, *data, reports::CsvFormat::system()), nullptr))
            return 1;
        step.print("CSV by devices", long(data->lines.size()));
    }
    return 0;
}

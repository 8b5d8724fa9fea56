// Whole-process benchmark driver of the import: creates an empty catalogue (SQLite
// in WORKDIR, or the tables of the PostgreSQL database DATABASE_URL, which must be
// empty or disposable; a database that already has the catalogue's tables is
// used as it is), drops FILE into the exchange directory under WORKDIR and
// imports it as CSV (format 1, Windows-1251, ingredients not in the PLU). Exit 0
// when the import succeeded. Used by bench/import_vs_sqlite.sh and
// bench/import_vs_copy.sh.
//
// Usage: bench_import_bench WORKDIR FILE [DATABASE_URL]
#include "catalogue/database.h"
#include "catalogue/import/importer.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

#include <cstdio>

namespace {

class NullSink : public zendra::platform::NotificationSink {
public:
    void post(const zendra::platform::Notification&) override {}
};

bool createSchema(const zendra::catalogue::Connection& connection) {
    using namespace zendra::catalogue;
    QSqlDatabase db = connection.db();
    try {
        db.transaction(); // one commit for the whole schema
        for (const TableDef& table : catalogueTables()) {
            runSql(connection.db(), createTableSql(table, connection.dialect(), QString(), true));
            for (const QString& index : createIndexSql(table, connection.dialect(), QString()))
                runSql(connection.db(), index);
        }
        return db.commit();
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "schema: %s\n", qPrintable(error.message()));
        return false;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: bench_import_bench WORKDIR FILE [DATABASE_URL]\n");
        return 2;
    }
    using namespace zendra;
    const QString work = args[1];
    const QString exchange = work + QStringLiteral("/inout");
    QDir().mkpath(exchange);
    QFile::remove(exchange + QStringLiteral("/products.txt"));
    if (!QFile::copy(args[2], exchange + QStringLiteral("/products.txt")))
        return 2;

    QString error;
    std::optional<catalogue::DatabaseLocation> location =
        args.size() == 4 ? catalogue::DatabaseLocation::fromUrl(args[3], &error)
                         : catalogue::DatabaseLocation::sqliteIn(work);
    if (!location) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const catalogue::Database database(*location);
    const auto connection = database.connect(&error);
    if (!connection)
        return 1;
    if (!connection->db().tables().contains(QStringLiteral("tplu"), Qt::CaseInsensitive) &&
        !createSchema(*connection))
        return 1;

    catalogue::Settings settings;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    const catalogue::OperationContext context{*connection, settings, errors, language};
    catalogue::import::ImportSettings importSettings;
    importSettings.formatNumber = 1;
    importSettings.parse.format = catalogue::import::ImportFormat::Csv;
    importSettings.parse.encoding = catalogue::import::SymbolCode::Windows;
    importSettings.parse.separator = QLatin1Char(',');
    importSettings.parse.ingredientsInPlu = false;
    importSettings.exchangeDirectory = exchange;

    NullSink sink;
    const bool ok = catalogue::Importer(context, sink).Import(importSettings);
    for (const auto& report : errors.reports())
        std::fprintf(stderr, "%s: %s\n", qPrintable(report.summary), qPrintable(report.details));
    return ok ? 0 : 1;
}

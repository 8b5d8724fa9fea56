// The data module's creation sequence and the operations it hands to its
// components; see tdm1.h.
#include "catalogue/tdm1.h"

#include "catalogue/backup.h"
#include "catalogue/database_errors.h"
#include "catalogue/maintenance.h"
#include "catalogue/schema.h"
#include "catalogue/schema_check.h"
#include "catalogue/sql_literal.h"
#include "localisation/language_convertor.h"
#include "platform/owner_only.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

namespace zendra::catalogue {

namespace {
// Appears only in the summary of a failed connection at creation.
const QString kAlias = QStringLiteral("ORVANE");

// Staging tables and `functions` are not opened as tables of the data module.
bool isOpenedAtStart(const QString& table) {
    // Used by both the combined probe and the table-by-table fallback in openTables, so the two
    // agree on which tables must be readable.
    return table != QLatin1String("tmpPLUTotal") && table != QLatin1String("tmpClerkLog") &&
           table != QLatin1String("functions");
}
// The application's own folders are made owner-only; ones found open from
// before are closed now. An exchange folder elsewhere is shared with the back
// office by design and left as it is.
void closeOwnFolders(const Settings& settings, const QString& backupDirectory) {
    // Only data and exchange are cleaned for the prefix test. The exchange folder is tightened
    // only when it lies strictly inside the data folder: with data "/x/data", "/x/data/in" is
    // tightened, while "/x/data" itself and "/x/database" are not, because of the '/' appended to
    // the prefix.
    const QString data = QDir::cleanPath(platform::dataDir());
    const QString exchange = QDir::cleanPath(settings.Communication.INOUTDIR);
    for (const QString& folder : {data, QDir::cleanPath(platform::stateDir()),
                                  settings.Communication.BASEDIR, backupDirectory})
        platform::tightenToOwner(folder);
    if (exchange.startsWith(data + QLatin1Char('/')))
        platform::tightenToOwner(exchange);
}

} // namespace

TDM1::TDM1(const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors,
           TDM1Options options, QObject* parent)
    : QObject(parent), texts_(texts), errors_(errors, *this), options_(std::move(options)) {
    instanceTag_ = QStringLiteral("vozod") +
                   QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // Settings are read first because BASEDIR, INOUTDIR and DatabaseURL, which the following steps
    // use, come from them.
    readSettings();
    backupDirectory_ = options_.backupDirectory.isEmpty() ? BackupCopy::defaultDirectory()
                                                          : options_.backupDirectory;
    closeOwnFolders(settings_, backupDirectory_);
    StartFacts facts;
    // On failure the constructor stops here: the timer is never connected, the scroll lists stay
    // empty and connected() stays false.
    if (!connectDatabase(&facts))
        return;
    if (facts.oldSales)
        salesStore_->PurgeOldSales();
    scrollTypes_ = scrollTypeList(texts_);
    scrollSpeeds_ = scrollSpeedList(texts_);
    scrollColors_ = scrollColorList(texts_);
    // The timeout is connected before applyRefreshSettings, which may start the timer.
    connect(&refreshTimer_, &QTimer::timeout, this, &TDM1::Refresh);
    applyRefreshSettings();
}

TDM1::~TDM1() {
    // The timer is stopped first so that Refresh cannot run during teardown. Components are
    // dropped before users_ and connection_ because they were built on *connection_.
    refreshTimer_.stop();
    dropComponents();
    users_.reset();
    connection_.reset();
}

void TDM1::readSettings() {
    // text-lookup report: dm
    const auto report = [this](const char* english, int number) {
        const SettingsFailure& failure = settings_.lastFailure();
        // text-ids: fail
        const QString summary = failure.number
                                    ? dmText(texts_, failure.number, failure.text.toUtf8())
                                    : dmText(texts_, number, english);
        errors_.report(
            failureReport(summary, failure.detail, texts_, QStringLiteral("ESettingsError")));
    };
    if (!settings_.WriteDefaultSettings())
        report("Parameters initialization", 0);
    if (!settings_.ReadCommonSettings())
        report("Reading common software parameters", 0);
    if (!settings_.ReadObjectSettings())
        report("Reading common object parameters", 0);
    if (!settings_.ReadServerOptions())
        report("Reading common software parameters", 0);
}

// A database URL from the options overrides the one in the settings. A blank or whitespace-only
// URL means SQLite in BASEDIR, and that folder is created owner-only first. error must not be
// null, since it is written on failure.
std::optional<DatabaseLocation> TDM1::workingLocation(QString* error) const {
    const QString url =
        options_.databaseUrl.isEmpty() ? settings_.Communication.DatabaseURL : options_.databaseUrl;
    if (!url.trimmed().isEmpty())
        return DatabaseLocation::fromUrl(url, error);
    const QString dir = settings_.Communication.BASEDIR;
    if (dir.isEmpty() || !platform::ensureOwnerOnlyDir(dir)) {
        *error = QStringLiteral("cannot create the database folder %1").arg(dir);
        return std::nullopt;
    }
    return DatabaseLocation::sqliteIn(dir);
}

// actions may be null, but facts may not. backupSchemaExists is set only when the check succeeds,
// and only then are the tables opened.
bool TDM1::checkTables(std::unique_ptr<Connection>& connection, QStringList* actions,
                       StartFacts* facts) {
    SchemaCheck check(*connection, texts_, settings_.ReadBarFormat());
    if (!check.run()) {
        errors_.report(*check.failure());
        return false;
    }
    if (actions)
        *actions = check.actions();
    facts->backupSchemaExists = check.backupSchemaExists();
    return openTables(*connection, facts);
}

bool TDM1::openTables(const Connection& connection, StartFacts* facts) {
    // One statement reads from every table (failing on one that cannot be read)
    // and answers whether users exist and whether sales are old enough to purge.
    const QSqlDatabase db = connection.db();
    // Unless the statement answers, the built-in accounts and the purge look for themselves.
    facts->usersExist = false;
    facts->oldSales = true;
    QStringList reads;
    for (const TableDef& table : catalogueTables()) {
        if (isOpenedAtStart(table.name))
            reads << QStringLiteral("(SELECT 1 FROM %1 WHERE 1 = 0)").arg(table.name);
    }
    // SQLite always answers yes here, so the purge always runs on SQLite.
    QString oldSales = QStringLiteral("1 = 1"); // SQLite purges in the process
    if (connection.engine() == Engine::PostgreSQL) {
        const auto [cutoff, reportCutoff] = SalesStore::purgeCutoffs(QDateTime::currentDateTime());
        oldSales = QStringLiteral("EXISTS (SELECT 1 FROM PluTotal WHERE logdatetime < %1) OR "
                                  "EXISTS (SELECT 1 FROM report WHERE rdate < %2)")
                       .arg(sqlLiteral(db, cutoff), sqlLiteral(db, reportCutoff));
    }
    try {
        // With tables A and B on SQLite this reads "SELECT EXISTS (SELECT 1 FROM USERS), 1 = 1,
        // (SELECT 1 FROM A WHERE 1 = 0), (SELECT 1 FROM B WHERE 1 = 0)"; only columns 0 and 1 are
        // read.
        QSqlQuery probe = runSql(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM USERS), %1, %2")
                                         .arg(oldSales, reads.join(QStringLiteral(", "))));
        // When the probe returns no row, facts keep their defaults and the fallback loop below
        // decides.
        if (probe.next()) {
            facts->usersExist = probe.value(0).toBool();
            facts->oldSales = probe.value(1).toBool();
            return true;
        }
    } catch (const DatabaseError&) {
        // The table-by-table reads below name the table that failed.
    }
    // The first table that fails is reported by name and stops the start.
    for (const TableDef& table : catalogueTables()) {
        if (!isOpenedAtStart(table.name))
            continue;
        try {
            runSql(connection.db(), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table.name));
        } catch (const DatabaseError& e) {
            errors_.report(failureReport(dmText(texts_, 148, "Error opening network database"),
                                         table.name + QStringLiteral(": ") + e.message(), texts_));
            return false;
        }
    }
    return true;
}

// Nothing is stored in members until every step has passed, so any failure leaves connection_ null
// and connected() false. EnsureBuiltInUsers runs only when the probe found no users or could not
// answer, and prepare only when the check found no backup schema.
bool TDM1::connectDatabase(StartFacts* facts) {
    const QString creation = QStringLiteral("Database creation ") + kAlias;
    QString error;
    const auto location = workingLocation(&error);
    if (!location) {
        errors_.report(failureReport(creation, error, texts_));
        return false;
    }
    Database database(*location);
    auto connection = database.connect(&error);
    if (!connection) {
        errors_.report(
            failureReport(creation, location->describe() + QStringLiteral(": ") + error, texts_));
        return false;
    }
    QStringList actions;
    if (!checkTables(connection, &actions, facts))
        return false;
    auto users = std::make_unique<Users>(*connection, settings_.ServerOptions, texts_, errors_);
    if (!facts->usersExist && !users->EnsureBuiltInUsers())
        return false;
    BackupCopy backup(*connection, backupDirectory_, texts_, errors_);
    if (!facts->backupSchemaExists && !backup.prepare())
        return false;
    startupActions_ = actions;
    // connection_ must be set before createComponents, which dereferences it.
    database_.emplace(database);
    connection_ = std::move(connection);
    users_ = std::move(users);
    createComponents();
    return true;
}

// salesStore_ takes operations_->context, so operations_ is created first; dropComponents resets
// them in reverse order.
void TDM1::createComponents() {
    // Catalogue operations, import and the sales store are created here on
    // connection_ and settings_.
    operations_ = std::make_unique<CatalogueOperations>(*connection_, settings_, errors_, texts_,
                                                        copyBuffer_);
    salesStore_ = std::make_unique<SalesStore>(operations_->context);
}

void TDM1::dropComponents() {
    salesStore_.reset();
    operations_.reset();
}

// Like AllBackupTablesExist and MaintainDatabase, this dereferences connection_ and so needs
// connected().
bool TDM1::BackupDatabase() {
    BackupCopy backup(*connection_, backupDirectory_, texts_, errors_);
    return backup.copy();
}

bool TDM1::AllBackupTablesExist() {
    BackupCopy backup(*connection_, backupDirectory_, texts_, errors_);
    return backup.allTablesExist();
}

bool TDM1::MaintainDatabase() {
    Maintenance maintenance(*connection_, texts_, errors_);
    return maintenance.run();
}

// BASEDIR is saved before connecting because workingLocation reads it from the settings. Every
// later failure goes through restore, which writes the old folder back and ignores whether that
// save succeeds.
bool TDM1::MoveDatabase(const QString& newBaseDir) {
    const QString oldBaseDir = settings_.Communication.BASEDIR;
    const QString failed = texts_.GetText(QStringLiteral("setalias"), 62,
                                          QStringLiteral("Error setting database directory"));
    settings_.Communication.BASEDIR = newBaseDir;
    if (!settings_.SaveBASEDIR()) {
        settings_.Communication.BASEDIR = oldBaseDir;
        errors_.report(failureReport(texts_.GetText(QStringLiteral("setalias"), 60,
                                                    QStringLiteral("Error saving parameters")),
                                     settings_.lastFailure().detail, texts_,
                                     QStringLiteral("ESettingsError")));
        return false;
    }
    const auto restore = [&] {
        settings_.Communication.BASEDIR = oldBaseDir;
        settings_.SaveBASEDIR();
        return false;
    };
    QString error;
    const auto location = workingLocation(&error);
    if (!location) {
        errors_.report(failureReport(failed, error, texts_));
        return restore();
    }
    Database database(*location);
    auto connection = database.connect(&error);
    if (!connection) {
        errors_.report(
            failureReport(failed, location->describe() + QStringLiteral(": ") + error, texts_));
        return restore();
    }
    QStringList actions;
    StartFacts facts;
    if (!checkTables(connection, &actions, &facts))
        return restore();
    // The current user stays logged in; a fresh database gets the built-in accounts.
    auto users = std::make_unique<Users>(*connection, settings_.ServerOptions, texts_, errors_);
    // Assigns the current user's state from the old Users, so the session survives the move.
    users->current() = users_->current();
    if (!users->EnsureBuiltInUsers())
        return restore();
    // The old components are dropped before users_ and connection_ are replaced, because they
    // reference the old connection; the new ones are built afterwards.
    dropComponents();
    users_ = std::move(users);
    connection_ = std::move(connection);
    database_.emplace(database);
    startupActions_ = actions;
    createComponents();
    Q_EMIT databaseChanged();
    return true;
}

// Forwards the report first and then queues a check of the connection.
void ConnectionWatch::report(const platform::ErrorReport& error) {
    target_.report(error);
    dm_.queueConnectionCheck();
}

void TDM1::queueConnectionCheck() {
    // exchange returns the previous value, so only the first report since the last check queues
    // one. The atomic flag and the queued call let this run from any thread, while the check
    // itself runs on the data module's thread.
    if (checkQueued_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &TDM1::checkConnection, Qt::QueuedConnection);
}

void TDM1::checkConnection() {
    // The flag is cleared first, so a report that arrives during the check queues another.
    checkQueued_ = false;
    if (!connected())
        return;
    QString error;
    bool reopened = false;
    if (!connection_->restoreIfLost(&error, &reopened))
        Q_EMIT connectionLost(error);
    else if (reopened)
        Q_EMIT connectionRestored();
}

// A cheap count on TPLU tests the connection. On failure the connection is checked at once and
// refreshed is not emitted; the result of ReadObjectSettings is ignored.
void TDM1::Refresh() {
    if (!connected())
        return;
    try {
        runSql(connection_->db(), QStringLiteral("SELECT count(*) FROM TPLU"));
    } catch (const DatabaseError&) {
        checkConnection(); // a failed re-read is silent
        return;
    }
    settings_.ReadObjectSettings();
    Q_EMIT refreshed();
}

void TDM1::applyRefreshSettings() {
    // Interval is in minutes and raised to at least 1: 0 gives 60000 ms, 5 gives 300000 ms. The
    // timer runs only while Updated is on and the module is connected.
    refreshTimer_.setInterval(std::max(1, settings_.Communication.Interval) * 60000);
    if (settings_.Communication.Updated && connected())
        refreshTimer_.start();
    else
        refreshTimer_.stop();
}

} // namespace zendra::catalogue

// Database location and per-thread connections; see database.h.
#include "catalogue/database.h"

#include "catalogue/connection_shelf.h"
#include "catalogue/sqlite_handle.h"
#include "platform/owner_only.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace zendra::catalogue {

DatabaseLocation DatabaseLocation::sqliteIn(const QString& directory) {
    DatabaseLocation location;
    location.engine = Engine::SQLite;
    location.sqliteFile = QDir(directory).filePath(QLatin1String(kSqliteFileName));
    return location;
}

std::optional<DatabaseLocation> DatabaseLocation::fromUrl(const QString& url, QString* error) {
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    const auto fail = [&](const QString& why) -> std::optional<DatabaseLocation> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!parsed.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return fail(QStringLiteral("not a database URL (postgresql://user@host:port/dbname)"));
    DatabaseLocation location;
    location.engine = Engine::PostgreSQL;
    location.host = parsed.host();
    location.port = parsed.port(5432);
    location.user = parsed.userName(QUrl::FullyDecoded);
    location.password = parsed.password(QUrl::FullyDecoded);
    location.databaseName = parsed.path(QUrl::FullyDecoded).mid(1);
    if (location.host.isEmpty())
        return fail(QStringLiteral("the database URL names no host"));
    if (location.databaseName.isEmpty() || location.databaseName.contains(QLatin1Char('/')))
        return fail(QStringLiteral("the database URL names no database"));
    return location;
}

QString DatabaseLocation::describe() const {
    if (engine == Engine::SQLite)
        return sqliteFile;
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += user + QLatin1Char('@');
    return text + QStringLiteral("%1:%2/%3").arg(host).arg(port).arg(databaseName);
}

Connection::Connection(QString name, Engine engine) : name_(std::move(name)), dialect_(engine) {}

Connection::~Connection() {
    KeptSession session{std::move(name_), std::move(trace_)};
    if (shelf_ && sessionReusable(QSqlDatabase::database(session.name, false)) &&
        shelf_->park(std::this_thread::get_id(), session))
        return;
    closeSession(std::move(session));
}

QSqlDatabase Connection::db() const {
    return QSqlDatabase::database(name_, false);
}

std::optional<SqlCounts> Database::traceTotals() const {
    if (!trace_)
        return std::nullopt;
    return trace_->counts();
}

std::optional<SqlCounts> Connection::traceCounts() const {
    if (!trace_)
        return std::nullopt;
    return trace_->counts();
}

Database::Database(DatabaseLocation location)
    : location_(std::move(location)), dialect_(location_.engine),
      trace_(SqlTraceTotals::fromEnvironment()), shelf_(std::make_shared<ConnectionShelf>()) {}

ConnectionSharing::ConnectionSharing(const Database& database) : shelf_(database.shelf_) {
    shelf_->open(std::this_thread::get_id());
}

ConnectionSharing::~ConnectionSharing() {
    if (std::optional<KeptSession> kept = shelf_->close(std::this_thread::get_id()))
        closeSession(std::move(*kept));
}

namespace {
QString nextConnectionName() {
    static std::atomic<quint64> counter{0};
    return QStringLiteral("zendra-db-%1").arg(++counter);
}

QString openError(const QSqlDatabase& db) {
    const QSqlError error = db.lastError();
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("the database cannot be opened") : text;
}
// The database file is made (or closed) for its owner alone before SQLite opens
// it: it holds the users' password hashes. A file that cannot be made is left
// for SQLite to report.
void makeSqliteFilesOwnerOnly(const QString& file) {
    platform::ensureOwnerOnlyFile(file, nullptr);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        platform::tightenToOwner(file + QLatin1String(suffix));
}

constexpr int kSqliteNewPageSize = 16384;

// Opens the connection and sets the session up. SQLite files are switched to WAL
// mode; a file that is not a database fails here.
bool openSession(QSqlDatabase& db, Engine engine, ConnectionTrace* trace, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!db.open())
        return fail(openError(db));
    if (sqlite3* handle = sqliteHandle(db))
        waitForLocksBriefly(handle);
    if (trace)
        trace->attach(db);
    try {
        if (engine == Engine::SQLite) {
            // Reading the schema fails at once on a file that is not a database.
            QSqlQuery objects = runSql(db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
            // A new file takes 16 KB pages before WAL mode fixes its page size:
            // the catalogue's rows are wide and its imports and reports read and
            // write many at a time. An existing file keeps the size it has.
            const bool empty = objects.next() && objects.value(0).toLongLong() == 0;
            objects.finish(); // no read may be open when the journal mode changes
            if (empty)
                runSql(db, QStringLiteral("PRAGMA page_size = %1").arg(kSqliteNewPageSize));
            QSqlQuery mode = runSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
            if (!mode.next() ||
                mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("the database cannot be switched to WAL mode"));
        }
    } catch (const DatabaseError& e) {
        return fail(e.message());
    }
    return true;
}
} // namespace

std::unique_ptr<Connection> Database::connect(QString* error) const {
    if (std::optional<KeptSession> kept = shelf_->take(std::this_thread::get_id())) {
        // A session the server ended meanwhile is not handed over.
        if (sessionReusable(QSqlDatabase::database(kept->name, false))) {
            std::unique_ptr<Connection> connection(new Connection(kept->name, location_.engine));
            connection->trace_ = std::move(kept->trace);
            connection->shelf_ = shelf_;
            return connection;
        }
        closeSession(std::move(*kept));
    }
    const QString name = nextConnectionName();
    const bool sqlite = location_.engine == Engine::SQLite;
    if (sqlite)
        makeSqliteFilesOwnerOnly(location_.sqliteFile);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        if (sqlite) {
            db.setDatabaseName(location_.sqliteFile);
        } else {
            db.setHostName(location_.host);
            db.setPort(location_.port);
            db.setUserName(location_.user);
            db.setPassword(location_.password);
            db.setDatabaseName(location_.databaseName);
            // Session settings travel in the start-up message: no round trip of their own.
            db.setConnectOptions(
                QStringLiteral("connect_timeout=10;options='-c client_min_messages=warning'"));
        }
    }
    // From here on the connection is removed again on every early return.
    std::unique_ptr<Connection> connection(new Connection(name, location_.engine));
    if (trace_)
        connection->trace_ = std::make_unique<ConnectionTrace>(name, trace_);
    const auto fail = [&](const QString& why) -> std::unique_ptr<Connection> {
        if (error)
            *error = why;
        return nullptr;
    };
    QSqlDatabase db = connection->db();
    if (!db.isValid())
        return fail(QStringLiteral("the database driver is not available"));
    QString why;
    if (!openSession(db, location_.engine, connection->trace_.get(), &why)) {
        db = QSqlDatabase();
        return fail(why);
    }
    // Only a session set up in full is ever kept for another job.
    connection->shelf_ = shelf_;
    return connection;
}

bool Connection::restoreIfLost(QString* error, bool* reopened) const {
    QSqlDatabase db = this->db();
    if (reopened)
        *reopened = false;
    if (db.isOpen()) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT 1")))
            return true;
        if (trace_)
            trace_->detach();
        db.close();
    }
    if (!openSession(db, engine(), trace_.get(), error))
        return false;
    if (reopened)
        *reopened = true;
    return true;
}

Transaction::Transaction(const Connection& connection) : connection_(connection) {
    runSql(connection_.db(), QStringLiteral("BEGIN"));
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_)
        return;
    try {
        runSql(connection_.db(), QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
    }
}

void Transaction::commit() {
    runSql(connection_.db(), QStringLiteral("COMMIT"));
    open_ = false;
}

} // namespace zendra::catalogue

// TDM1, the data module: the one owner of the settings, the database and this
// thread's connection to it, the current user and the error sink's use for
// database steps. It creates and holds the focused components (schema check,
// users, backup copy, maintenance run) and hands them out; it is not where their
// logic lives.
//
// Creation, in this order: instance tag; settings (write defaults, read common,
// object and server settings; a failure is reported and creation goes on);
// connect (SQLite file in BASEDIR, or the PostgreSQL database of DatabaseURL);
// check and upgrade every table; open every table; EnsureBuiltInUsers; prepare
// the backup copy; start the refresh timer. Each step runs only when the ones
// before it succeeded; a failure is reported through the error sink and leaves
// the data module unconnected (connected() false), and the program ends with a
// non-zero exit code.
//
// A connection the server dropped (a restart) is opened again as the job
// threads' connections are: after every reported failure, on any thread, the
// data module probes its own connection on its thread and opens it again when
// it is lost (also when a periodic refresh fails); the windows hear of it
// through connectionRestored() and connectionLost().
//
// Threads: TDM1 lives on the thread that created it (the GUI thread, or the
// main thread of zendra-cli) and every member function is called there. Two
// things may be used from other threads: database(), to open a job thread's own
// connection, and the current user's number, fixed at login before the engine
// starts; backupDirectory(), texts() and errors() too (fixed at creation, and
// thread-safe). The refresh timer runs on the owning thread's event loop.
#pragma once

#include "catalogue/database.h"
#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/sales/sales_store.h"
#include "catalogue/schema_codes.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "platform/error_report.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

struct TDM1Options {
    // Overrides Communication/DatabaseURL for this run (zendra-cli --database).
    QString databaseUrl;
    // Folder of the SQLite backup copy; empty: the Backup folder of the data directory.
    QString backupDirectory;
};

class TDM1;

// Hands every report on to the program's sink and has the data module look at
// its connection afterwards: a failed step is often the first sign that the
// server dropped it.
class ConnectionWatch final : public platform::ErrorSink {
public:
    ConnectionWatch(platform::ErrorSink& target, TDM1& dm) : target_(target), dm_(dm) {}
    void report(const platform::ErrorReport& error) override;

private:
    platform::ErrorSink& target_;
    TDM1& dm_;
};

class TDM1 : public QObject {
    Q_OBJECT
public:
    TDM1(const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors,
         TDM1Options options = {}, QObject* parent = nullptr);
    ~TDM1() override;

    // True when creation got through every step.
    bool connected() const { return connection_ != nullptr; }
    // What the start-up check created or upgraded (empty when nothing changed).
    const QStringList& startupActions() const { return startupActions_; }
    // "vozod" and the creation time; marks this instance's staging rows.
    const QString& instanceTag() const { return instanceTag_; }

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    const localisation::TLanguageConvertor& texts() const { return texts_; }
    platform::ErrorSink& errors() { return errors_; }

    // The database; a job thread calls database().connect() for its own connection.
    // Only valid while connected().
    const Database& database() const { return *database_; }
    // This thread's connection (owning thread only). Only valid while connected().
    const Connection& connection() const { return *connection_; }

    Users& users() { return *users_; }
    CurrentUser& currentUser() { return users_->current(); }
    const CurrentUser& currentUser() const { return users_->current(); }
    // Login of the start: server mode (AutoLogon) logs in with the service account,
    // else with the given login and password.
    bool LogIn(const QString& login, const QString& password) {
        return users_->LogIn(login, password);
    }
    bool LogInServerMode() { return users_->LogInServerMode(); }

    // Backup copy of the 24 tables (before imports when EnableBackup is on).
    bool BackupDatabase();
    bool AllBackupTablesExist();
    QString backupDirectory() const { return backupDirectory_; }
    // Rebuild indexes and compact.
    bool MaintainDatabase();
    // New BASEDIR: writes the setting and checks the database there (a fresh one
    // in an empty folder). On failure the old database stays in use and the old
    // setting is written back.
    bool MoveDatabase(const QString& newBaseDir);

    // Re-reads after `Interval` minutes while `Updated` is on; also callable directly.
    void Refresh();
    // Applies Updated/Interval to the refresh timer (after the settings dialog).
    void applyRefreshSettings();
    // Probes this thread's connection and opens it again when the server has
    // dropped it; signals the outcome when it was lost. Queued on the owning
    // thread after each report (several at once are looked at once).
    void checkConnection();
    void queueConnectionCheck();

    // Stops the refresh timer until applyRefreshSettings() (editors that are open).
    void suspendRefresh() { refreshTimer_.stop(); }
    const QTimer& refreshTimer() const { return refreshTimer_; }

    // Look-up lists of the picture-scroll editor, filled at creation.
    const std::vector<CodeCaption>& scrollTypes() const { return scrollTypes_; }
    const std::vector<CodeCaption>& scrollSpeeds() const { return scrollSpeeds_; }
    const std::vector<CodeCaption>& scrollColors() const { return scrollColors_; }

    // Catalogue operations and the sales store on this thread's connection.
    // Only valid while connected(); job threads build their own on their own
    // connection (the copy buffer stays the data module's).
    CatalogueOperations& operations() { return *operations_; }
    SalesStore& salesStore() { return *salesStore_; }
    PluPropertiesBuffer& copyBuffer() { return copyBuffer_; }

    // Components of other areas (catalogue operations, import, sales store) are
    // created in createComponents() and dropped in dropComponents(), so that they
    // follow the connection when the database moves.

Q_SIGNALS:
    // A periodic refresh succeeded: views re-read their data, the tree is redrawn.
    void refreshed();
    // The database was replaced (MoveDatabase); views re-read everything.
    void databaseChanged();
    // The connection had been dropped and is open again.
    void connectionRestored();
    // The connection is lost and could not be opened again (the driver's message).
    void connectionLost(const QString& error);

private:
    void readSettings();
    // What the start-up learnt on the way, so that it asks no question twice.
    struct StartFacts {
        bool backupSchemaExists = false;
        bool usersExist = true;
        bool oldSales = true;
    };
    bool connectDatabase(StartFacts* facts);
    bool checkTables(std::unique_ptr<Connection>& connection, QStringList* actions,
                     StartFacts* facts);
    bool openTables(const Connection& connection, StartFacts* facts);
    std::optional<DatabaseLocation> workingLocation(QString* error) const;
    void createComponents();
    void dropComponents();

    const localisation::TLanguageConvertor& texts_;
    ConnectionWatch errors_;
    std::atomic<bool> checkQueued_{false};
    TDM1Options options_;
    QString instanceTag_;
    Settings settings_;
    QString backupDirectory_;
    std::optional<Database> database_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Users> users_;
    PluPropertiesBuffer copyBuffer_;
    std::unique_ptr<CatalogueOperations> operations_;
    std::unique_ptr<SalesStore> salesStore_;
    // Further components of the data module go here (catalogue operations,
    // import, sales store), created in createComponents().
    QStringList startupActions_;
    QTimer refreshTimer_;
    std::vector<CodeCaption> scrollTypes_;
    std::vector<CodeCaption> scrollSpeeds_;
    std::vector<CodeCaption> scrollColors_;
};

} // namespace zendra::catalogue

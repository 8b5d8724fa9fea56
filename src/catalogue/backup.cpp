// Backup copy of the catalogue; see backup.h.
#include "catalogue/backup.h"

#include "catalogue/database_errors.h"
#include "catalogue/schema.h"
#include "catalogue/transient_retry.h"
#include "localisation/language_convertor.h"
#include "platform/owner_only.h"
#include "platform/paths.h"

#include <QDir>

namespace zendra::catalogue {

namespace {
// The SQLite name under which the backup file is attached.
const QString kAttachedName = QStringLiteral("zbackup");
// The PostgreSQL advisory lock that keeps two backup copies apart.
constexpr qint64 kBackupLockKey = 0x5A454E4452410001;
} // namespace

// Only SQLite attaches anything. On PostgreSQL the constructor returns at once and the destructor
// finds nothing to detach.
class BackupCopy::Attachment {
public:
    Attachment(const Connection& connection, const QString& file) : connection_(connection) {
        if (connection_.engine() != Engine::SQLite)
            return;
        // ATTACH would make a missing file with the umask's mode.
        platform::ensureOwnerOnlyFile(file, nullptr);
        // The file path is bound as a parameter, while the constant attached name is written into
        // the text.
        runSql(connection_.db(), QStringLiteral("ATTACH DATABASE ? AS %1").arg(kAttachedName),
               {file});
        // Set only after ATTACH has succeeded, so when ATTACH throws, the destructor does not
        // detach.
        attached_ = true;
    }
    ~Attachment() {
        if (!attached_)
            return;
        // DETACH errors are swallowed because a destructor may run while a DatabaseError is
        // already unwinding, and a second throw would end the program.
        try {
            runSql(connection_.db(), QStringLiteral("DETACH DATABASE %1").arg(kAttachedName));
        } catch (const DatabaseError&) {
        }
    }
    // Not copyable, so exactly one object detaches the file.
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    // A reference: the Connection must outlive the attachment.
    const Connection& connection_;
    bool attached_ = false;
};

BackupCopy::BackupCopy(const Connection& connection, QString backupDirectory,
                       const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors)
    : connection_(connection), directory_(std::move(backupDirectory)), texts_(texts),
      errors_(errors) {}

// Falls back to the data directory itself when its Backup folder cannot be created.
QString BackupCopy::defaultDirectory() {
    const QString dir = QDir(platform::dataDir()).filePath(QStringLiteral("Backup"));
    if (platform::ensureDir(dir))
        return dir;
    return platform::dataDir();
}

// Uses the same file name as the SQLite catalogue, kept apart only by the folder.
QString BackupCopy::backupFile() const {
    return QDir(directory_).filePath(QLatin1String(kSqliteFileName));
}

// The qualifier of every backup table: the attached name on SQLite, the backup schema on
// PostgreSQL.
QString BackupCopy::schema() const {
    return connection_.engine() == Engine::SQLite ? kAttachedName
                                                  : QString::fromLatin1(kBackupSchema);
}

// Builds a two-line report heading: the checking headline, then the table's own text. Each
// headline's text number is one below the table's number.
QString BackupCopy::tableText(const QString& table) const {
    // Name of each backup table; its headline "Checking database backup copy"
    // has the number before the name's.
    struct TableName {
        const char* table;
        int number;
        const char* text;
    };
    // text-table kNames: dm
    static const TableName kNames[] = {
        {"RecR", 102, "Tare table"},
        {"TShop", 104, "Shops table"},
        {"pictures", 106, "Pictures table"},
        {"pictscroll", 108, "Pictscroll table"},
        {"TMess", 110, "Specmessages table"},
        {"TDEPART", 112, "Departments table"},
        {"TMGROUP", 114, "Groups table"},
        {"TINGR", 116, "Ingredients table"},
        {"TPLU", 118, "PLU table"},
        {"TPLU2", 120, "PLU2 table"},
        {"PLUTotal", 122, "Plutotal table"},
        {"ClerkLog", 124, "Clerklog table"},
        {"WAAGLOAD", 126, "Bindings table"},
        {"SCROLLMESS", 128, "Scrollmessages table"},
        {"ScaleKbrd", 130, "Layouts table"},
        {"LOGOTYPE", 132, "Logotypes table"},
        {"SETUP", 134, "Devices table"},
        {"ScaleOpers", 136, "Scale operators table"},
        {"LFormat", 138, "Label formats table"},
        {"Report", 140, "Reports table"},
        {"Log", 142, "Upload log table"},
        {"USERS", 144, "Users table"},
        {"USERCNF", 146, "User configurations table"},
    };
    // This table has no entry in kNames, so it takes headline 101 and text 319.
    if (table == QLatin1String("Filiaxs"))
        return dmText(texts_, 101, "Checking database backup copy") + QLatin1Char('\n') +
               dmText(texts_, 319, "Shops table");
    // text-numbers backupHeadlines: dm 101-145/2 "Checking database backup copy"
    for (const TableName& entry : kNames) {
        // For "TShop" the headline is text 103, followed by text 104, "Shops table".
        if (table == QLatin1String(entry.table))
            return dmText(texts_, entry.number - 1, "Checking database backup copy") +
                   QLatin1Char('\n') + dmText(texts_, entry.number, entry.text);
    }
    // An unknown or empty name gives the headline alone.
    return dmText(texts_, 101, "Checking database backup copy");
}

// Any DatabaseError is reported through errors_ and turned into false, so callers only see the
// result.
bool BackupCopy::prepare() {
    try {
        if (connection_.engine() == Engine::SQLite) {
            // The folder must exist before ATTACH creates the file inside it.
            if (!platform::ensureOwnerOnlyDir(directory_))
                throw DatabaseError(QStringLiteral("cannot create the folder %1").arg(directory_));
            // Attached only for this check; the file is detached when the block ends.
            Attachment attachment(connection_, backupFile());
            // Reading the attached schema fails on a file that is not a database.
            runSql(connection_.db(),
                   QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(kAttachedName));
        } else {
            // IF NOT EXISTS lets prepare() run before every copy without failing on a schema that
            // is already there.
            runSql(
                connection_.db(),
                QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QLatin1String(kBackupSchema)));
        }
        return true;
    } catch (const DatabaseError& e) {
        errors_.report(failureReport(dmText(texts_, 101, "Checking database backup copy"),
                                     e.message(), texts_));
        return false;
    }
}

bool BackupCopy::copy() {
    // prepare() reports its own failure, so copy() returns without reporting twice and before any
    // table is dropped.
    if (!prepare())
        return false;
    const QSqlDatabase db = connection_.db();
    // Declared outside the lambda so the catch can name the table that failed. It is cleared
    // before commit, so a commit failure reports the headline only.
    QString current;
    try {
        Attachment attachment(connection_, backupFile());
        // A retry reruns the whole transaction, starting again from the first table.
        retryTransient([&] {
            Transaction transaction(connection_);
            if (connection_.engine() == Engine::PostgreSQL) {
                // Workstations sharing the server take their copies one after
                // the other: two that dropped and created the same tables at
                // once would fail on each other's new tables.
                runSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kBackupLockKey));
            }
            // Each table is dropped, created again under the backup qualifier, and then filled
            // from the live table of the same name, in backupTableOrder() order.
            for (const QString& name : backupTableOrder()) {
                current = name;
                const TableDef& table = *findTable(name);
                const QString target = Dialect::qualified(schema(), table.name);
                runSql(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(target));
                runSql(db, createTableSql(table, connection_.dialect(), schema(), true));
                // The same column list names the target and the source columns, so values match by
                // name, not by position.
                const QString columns = table.fieldNames().join(QStringLiteral(", "));
                runSql(db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                               .arg(target, columns, table.name));
            }
            current.clear();
            transaction.commit();
        });
        return true;
    } catch (const DatabaseError& e) {
        errors_.report(failureReport(current.isEmpty() ? tableText(QString()) : tableText(current),
                                     e.message(), texts_));
        return false;
    }
}

// False at the first missing table and on any DatabaseError, including a failed attach, and
// nothing is reported.
bool BackupCopy::allTablesExist() {
    try {
        Attachment attachment(connection_, backupFile());
        for (const QString& name : backupTableOrder()) {
            if (!connection_.dialect().tableExists(connection_.db(), schema(), name))
                return false;
        }
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

} // namespace zendra::catalogue

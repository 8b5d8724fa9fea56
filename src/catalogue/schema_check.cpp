// Start-up check and upgrade of the catalogue tables; see schema_check.h.
#include "catalogue/schema_check.h"

#include "catalogue/database_errors.h"
#include "catalogue/schema.h"
#include "catalogue/schema_check_quick.h"
#include "catalogue/users_password.h"
#include "localisation/language_convertor.h"

#include <QDateTime>
#include <QSet>

#include <utility>

namespace zendra::catalogue {
namespace {

// A statement that fills a column right after an upgrade added it.
struct Fill {
    // The column whose addition in the same call runs the fill. When the column was already there,
    // its rows are left untouched.
    QString column;
    QString sql;
    QVariantList params;
};

// One upgrade step: columns added together, their fills, and the text number of
// "Table is locked by another user" when the table is held during the step.
// text-numbers lockedTexts: dm 65-68 71-74 83 84 "Table is locked by another user"
struct UpgradeStep {
    QStringList columns;
    std::vector<Fill> fills;
    int lockedText;
};

QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list)
        result << QString::fromLatin1(name);
    return result;
}

// Returns the steps for one table, whose name is compared without regard to case, in the order
// checkTable applies them. A table with no upgrades gets an empty list. `barFormat` only fills
// TPLU.BAR_TYPE and `now` only fills TPLU.CHANGED; both are taken on each call.
std::vector<UpgradeStep> upgradeSteps(const QString& table, int barFormat, const QDateTime& now) {
    const auto is = [&table](const char* name) {
        return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("TPLU"))
        return {
            {names({"MRKR_STATUS"}), {}, 65},
            {names({"BAR_TYPE"}),
             {{QStringLiteral("BAR_TYPE"),
               QStringLiteral("UPDATE TPLU SET BAR_TYPE = ? WHERE BAR_TYPE IS NULL"),
               {barFormat}}},
             66},
            {names({"UPLDMKR"}), {}, 67},
            {names({"GLAZE", "MRKR_BAR_TYPE"}),
             {{QStringLiteral("MRKR_BAR_TYPE"),
               QStringLiteral("UPDATE TPLU SET MRKR_BAR_TYPE = 0 WHERE MRKR_BAR_TYPE IS NULL"),
               {}}},
             68},
            // Rows older than the column count as changed now, so that no PLU is
            // missed by a back office asking what changed since an earlier time.
            {names({"CHANGED"}),
             {{QStringLiteral("CHANGED"), QStringLiteral("UPDATE TPLU SET CHANGED = ?"), {now}}},
             68},
        };
    if (is("TPLU2"))
        return {
            {names({"MULTI1TYPE", "MULTI1DATA", "MULTI2TYPE", "MULTI2DATA"}), {}, 71},
            {names({"HI700BarcodeFormat", "HI700ResetValue2"}), {}, 74},
            {names(
                 {"HI700ResetOnCount", "HI700ResetValue", "HI700RestartTime", "HI700LabelCopies"}),
             {},
             74},
            {names({"MINWEIGHT", "MAXWEIGHT"}), {}, 72},
            {names({"BLOCKLOAD"}), {}, 73},
            {names({"ITOGMULTI1TYPE", "ITOGMULTI1DATA", "ITOGMULTI2TYPE", "ITOGMULTI2DATA"}),
             {},
             74},
            {names({"PERCENTTARE"}), {}, 74},
            {names({"PACKLABELFORMAT"}), {}, 74},
            {names({"APPROVED"}),
             {{QStringLiteral("APPROVED"),
               QStringLiteral("UPDATE TPLU2 SET APPROVED = ?"),
               {true}}},
             74},
            // Ten empty picture slots.
            {names({"PLUPICTS"}),
             {{QStringLiteral("PLUPICTS"),
               QStringLiteral("UPDATE TPLU2 SET PLUPICTS = ?"),
               {QString(20, QLatin1Char('0'))}}},
             74},
            {names({"FILIAXDELETED"}),
             {{QStringLiteral("FILIAXDELETED"),
               QStringLiteral("UPDATE TPLU2 SET FILIAXDELETED = ?"),
               {false}}},
             74},
        };
    if (is("TShop"))
        return {{names({"SHOPNAME3"}), {}, 83}};
    if (is("ScaleKbrd")) {
        QStringList keys;
        // Twenty key columns, Key101 to Key120, added as one step.
        for (int i = 101; i <= 120; ++i)
            keys << QStringLiteral("Key%1").arg(i);
        return {
            {names({"OPER_KEY"}),
             {{QStringLiteral("OPER_KEY"),
               QStringLiteral("UPDATE ScaleKbrd SET OPER_KEY = ?"),
               {false}}},
             83},
            {keys, {}, 84},
        };
    }
    // Rows of older versions have no time: the next upload of their device is full.
    if (is("DeviceRecordDigests"))
        return {{names({"Acknowledged"}), {}, 84}};
    // Tokens of older versions never expire.
    if (is("ApiTokens"))
        return {{names({"Expires"}), {}, 84}};
    // With no steps, checkTable adds no columns to this table, and a failed BEGIN on it is
    // reported as a plain database error.
    return {};
}

// Used only to name the expected type of a column whose type family does not match.
QString familyName(TypeFamily family) {
    switch (family) {
    case TypeFamily::Integer:
        return QStringLiteral("integer");
    case TypeFamily::Float:
        return QStringLiteral("float");
    case TypeFamily::Boolean:
        return QStringLiteral("boolean");
    case TypeFamily::Text:
        return QStringLiteral("text");
    case TypeFamily::Date:
        return QStringLiteral("date");
    case TypeFamily::Time:
        return QStringLiteral("time");
    case TypeFamily::DateTime:
        return QStringLiteral("date-time");
    case TypeFamily::Binary:
        return QStringLiteral("binary");
    case TypeFamily::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// An upgrade statement failed; the lock test decides how it is reported.
struct UpgradeFailed {
    // Text of the failed statement. It follows the table name in the locked report, or serves as
    // the detail of the error report.
    QString message;
    // The failing step's text number. It is used only when isLocked then finds the table held.
    int lockedText;
};

// Advisory lock that serialises the start-up checks of several workstations.
constexpr qint64 kCheckLockKey = 0x5A454E44; // "ZEND"

} // namespace

// `barFormat` is only the value written into TPLU.BAR_TYPE when that column is added.
SchemaCheck::SchemaCheck(const Connection& connection,
                         const localisation::TLanguageConvertor& texts, int barFormat)
    : connection_(connection), texts_(texts), barFormat_(barFormat) {}

// Looks up a table's progress text without regard to case. An unlisted table, such as functions,
// gives an empty string, so its failure report carries only the network error lines.
QString SchemaCheck::checkText(const QString& table,
                               const localisation::TLanguageConvertor& texts) {
    // text-table checkTexts: dm
    static const std::pair<const char*, std::pair<int, const char*>> kTexts[] = {
        {"TPLU", {69, "Checking PLU table"}},
        {"RecR", {70, "Checking tare table"}},
        {"TPLU2", {75, "Checking PLU2 table"}},
        {"TShop", {76, "Checking shop table"}},
        {"TMess", {77, "Checking specmesages table"}},
        {"TDEPART", {78, "Checking departments table"}},
        {"TMGROUP", {79, "Checking groups table"}},
        {"TINGR", {80, "Checking ingredients table"}},
        {"WAAGLOAD", {81, "Checking PLU-Scale bindings table"}},
        {"SCROLLMESS", {82, "Checking scrollmessages table"}},
        {"Filiaxs", {318, "Checking shops table"}},
        {"ScaleKbrd", {85, "Checking layouts table"}},
        {"LOGOTYPE", {86, "Checking logotypes table"}},
        {"plu2mark", {87, "Checking PLU->markirator table"}},
        {"PLUTotal", {88, "Checking plutotal table"}},
        {"tmpPLUTotal", {89, "Checking tmpplutotal table"}},
        {"ClerkLog", {90, "Checking clerklog table"}},
        {"tmpClerkLog", {91, "Checking tmpclerklog table"}},
        {"pictures", {92, "Checking pictures table"}},
        {"pictscroll", {93, "Checking pictscroll table"}},
        {"SETUP", {94, "Checking devices table"}},
        {"ScaleOpers", {95, "Checking scale operators table"}},
        {"LFormat", {96, "Checking label formats table"}},
        {"Report", {97, "Checking reports table"}},
        {"Log", {98, "Checking uploading log table"}},
        {"USERCNF", {99, "Checking user configurations table"}},
        {"USERS", {100, "Checking users table"}},
        {"DeviceRecordDigests", {324, "Checking acknowledged records table"}},
        {"ApiTokens", {331, "Checking API tokens table"}},
    };
    for (const auto& [name, text] : kTexts) {
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            // text-ids: checkTexts
            return dmText(texts, text.first, text.second);
    }
    return QString();
}

// Clears the actions and failure of an earlier run, then takes a quick look. Only when the schema
// is out of date are the tables walked one by one, each in its own transaction. A failing table
// stops the walk, and tables committed before it keep their changes.
bool SchemaCheck::run() {
    actions_.clear();
    failure_.reset();
    const QuickSchemaLook look = lookAtSchema(connection_);
    backupSchemaExists_ = look.backupSchemaExists;
    // Returns before the advisory lock, so an up-to-date start never waits for another
    // workstation.
    if (look.upToDate)
        return true;
    const QSqlDatabase db = connection_.db();
    if (connection_.engine() == Engine::PostgreSQL) {
        try {
            // Workstations starting together check one after the other.
            runSql(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kCheckLockKey));
            // An upgrade waits a moment for a table held elsewhere, then counts it as locked.
            runSql(db, QStringLiteral("SET lock_timeout = '3s'"));
        } catch (const DatabaseError& e) {
            // Taking the lock or setting the timeout failed. This is reported as a network
            // database error, with no table text.
            failure_ = failureReport(networkDatabaseErrorLines(texts_), e.message(), texts_);
            return false;
        }
    }
    for (const TableDef& table : catalogueTables()) {
        checkTable(table);
        // The first failure ends the walk, and later tables are left unchecked.
        if (failure_)
            break;
    }
    // The timeout and lock are undone whether or not a table failed. Errors here are ignored,
    // because the outcome is already in failure_.
    if (connection_.engine() == Engine::PostgreSQL) {
        try {
            runSql(db, QStringLiteral("RESET lock_timeout"));
            runSql(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kCheckLockKey));
        } catch (const DatabaseError&) {
        }
    }
    return !failure_;
}

// Works on one table in one transaction: begin, create the table or compare column types, add
// missing upgrade columns with their fills, hash USERS passwords, make missing indexes, then
// commit. Its actions join actions_ only after the commit, so the report lists only what was kept.
// Any failure rolls back the whole table and sets failure_.
void SchemaCheck::checkTable(const TableDef& table) {
    const QSqlDatabase db = connection_.db();
    const Dialect& dialect = connection_.dialect();
    // Errors of the rollback are swallowed, so the failure report is still built.
    const auto rollback = [&db] {
        try {
            runSql(db, QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
        }
    };
    QStringList done;
    try {
        // SQLite: take the write lock first, so that a second workstation checking
        // at the same moment waits and then sees this one's tables.
        try {
            runSql(db, connection_.engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                              : QStringLiteral("BEGIN"));
        } catch (const DatabaseError& e) {
            // Another workstation writing now: for a table with upgrades that is
            // the locked table of an upgrade.
            const auto steps =
                upgradeSteps(table.name, barFormat_, QDateTime::currentDateTimeUtc());
            // A table with no upgrade steps reports the failed BEGIN as a database error, not as a
            // locked table.
            if (steps.empty())
                throw;
            // The first step's text number stands for the whole table; for TPLU that is 65.
            throw UpgradeFailed{e.message(), steps.front().lockedText};
        }
        const bool existed = dialect.tableExists(db, QString(), table.name);
        if (!existed) {
            // Created without the upgrade fields. For every table but TPLU, the upgrade steps
            // below then add the columns they list, with their fills, in the same transaction.
            runSql(db, createTableSql(table, dialect, QString(), false));
            done << QStringLiteral("created table %1").arg(table.name);
            // The fixed function rows are written only into a table created now, never into one
            // that already existed.
            if (table.name == QLatin1String("functions")) {
                for (const FunctionRow& row : functionRows())
                    runSql(db,
                           QStringLiteral(
                               "INSERT INTO functions (FUNCNUMBER, FUNCNAME) VALUES (?, ?)"),
                           {row.number, row.name});
                done << QStringLiteral("filled functions with %1 rows").arg(functionRows().size());
            }
        } else {
            // Only the type family is compared, not the size. Columns the definition does not know
            // are ignored, and columns missing here are left to the upgrade steps.
            for (const ColumnInfo& column : dialect.columns(db, QString(), table.name)) {
                const FieldDef* field = table.field(column.name);
                if (field && column.family != Dialect::familyOf(field->type))
                    throw DatabaseError(QStringLiteral("column %1.%2 has type %3, expected %4")
                                            .arg(table.name, field->name, column.declaredType,
                                                 familyName(Dialect::familyOf(field->type))));
            }
        }

        // An old TPLU is upgraded; a new one already has every column.
        if (existed || table.name != QLatin1String("TPLU")) {
            // Names are lower-cased, so a column the engine reports in another case still counts
            // as present.
            QSet<QString> present;
            for (const ColumnInfo& column : dialect.columns(db, QString(), table.name))
                present.insert(column.name.toLower());
            for (const UpgradeStep& step :
                 upgradeSteps(table.name, barFormat_, QDateTime::currentDateTimeUtc())) {
                QStringList added;
                try {
                    for (const QString& name : step.columns) {
                        // An existing column is skipped, so running the check again adds nothing
                        // and repeats no fill.
                        if (present.contains(name.toLower()))
                            continue;
                        // Each column a step names is expected to be a field of the table's
                        // definition; its declared name, type and size are used.
                        const FieldDef* field = table.field(name);
                        runSql(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3")
                                       .arg(table.name, field->name,
                                            dialect.columnType(field->type, field->size)));
                        added << field->name;
                        present.insert(field->name.toLower());
                    }
                    // A fill runs only for a column added in this step: when TPLU.BAR_TYPE already
                    // exists, its rows keep their values.
                    for (const Fill& fill : step.fills) {
                        if (added.contains(fill.column))
                            runSql(db, fill.sql, fill.params);
                    }
                } catch (const DatabaseError& e) {
                    // Any failure inside a step carries that step's text number, so the outer
                    // handler can tell a locked table from another error.
                    throw UpgradeFailed{e.message(), step.lockedText};
                }
                if (!added.isEmpty())
                    done << QStringLiteral("added %1 to %2")
                                .arg(added.join(QStringLiteral(", ")), table.name);
            }
        }
        // Runs on every check of USERS, also when no column was added.
        if (table.name == QLatin1String("USERS"))
            upgradeUserPasswords(done);

        if (!table.indexes.empty()) {
            // Each index that is not there is made again, not only a lost set.
            QSet<QString> present;
            for (const QString& name : dialect.indexes(db, QString(), table.name))
                present.insert(name.toLower());
            // statements.at(i) is the statement of indexes[i], because createIndexSql makes one
            // statement per index in that order.
            const QStringList statements = createIndexSql(table, dialect, QString());
            QStringList made;
            for (std::size_t i = 0; i < table.indexes.size(); ++i) {
                const QString name = physicalIndexName(table, table.indexes[i]);
                // Only the name is tested; an existing index of that name is kept, whatever its
                // columns.
                if (present.contains(name.toLower()))
                    continue;
                runSql(db, statements.at(qsizetype(i)));
                made << name;
            }
            // When all indexes were made, one summary line is added; when only some were, their
            // names are listed, for example TPLU_Indx2; when none were, nothing is added.
            if (made.size() == qsizetype(table.indexes.size()))
                done << QStringLiteral("created the indexes of %1").arg(table.name);
            else if (!made.isEmpty())
                done << QStringLiteral("created %1").arg(made.join(QStringLiteral(", ")));
        }
        runSql(db, QStringLiteral("COMMIT"));
        actions_ << done;
    } catch (const UpgradeFailed& e) {
        rollback();
        // Tested after the rollback, so this connection no longer holds locks of its own. A held
        // table gives the step's locked text, with the table name before the message. Anything
        // else gives the network error lines with the table's check text.
        if (isLocked(table.name)) {
            failure_ =
                // text-ids: lockedTexts
                failureReport(dmText(texts_, e.lockedText, "Table is locked by another user"),
                              table.name + QStringLiteral(": ") + e.message, texts_);
        } else {
            failure_ =
                failureReport(networkDatabaseErrorLines(texts_) + checkText(table.name, texts_),
                              e.message, texts_);
        }
    } catch (const DatabaseError& e) {
        rollback();
        // Every other failure, including a column type that does not match, is reported with the
        // network error lines and the table's check text.
        failure_ = failureReport(networkDatabaseErrorLines(texts_) + checkText(table.name, texts_),
                                 e.message(), texts_);
    }
}

// On PostgreSQL, a UserPassword column with a length above 0 but below kPasswordWidth is widened
// first. Then every password that isPasswordHash rejects is replaced by its hash. A stored hash is
// never hashed again, so this can run at each start.
void SchemaCheck::upgradeUserPasswords(QStringList& done) {
    const QSqlDatabase db = connection_.db();
    const Dialect& dialect = connection_.dialect();
    // A password hash is longer than the passwords an older database held.
    for (const ColumnInfo& column : dialect.columns(db, QString(), QStringLiteral("USERS"))) {
        if (column.name.compare(QLatin1String("UserPassword"), Qt::CaseInsensitive) == 0 &&
            column.length > 0 && column.length < kPasswordWidth &&
            connection_.engine() == Engine::PostgreSQL) {
            runSql(db,
                   QStringLiteral("ALTER TABLE USERS ALTER COLUMN UserPassword TYPE VARCHAR(%1)")
                       .arg(kPasswordWidth));
            done << QStringLiteral("widened USERS.UserPassword to %1 characters")
                        .arg(kPasswordWidth);
        }
    }
    // The plain passwords are collected first. The query is closed at the end of the block, before
    // any update runs on the same connection.
    std::vector<std::pair<QVariant, QString>> plain;
    {
        QSqlQuery query = runSql(db, QStringLiteral("SELECT USERID, UserPassword FROM USERS"));
        while (query.next()) {
            const QString stored = query.value(1).toString();
            if (!isPasswordHash(stored))
                plain.emplace_back(query.value(0), stored);
        }
    }
    for (const auto& [id, password] : plain)
        runSql(db, QStringLiteral("UPDATE USERS SET UserPassword = ? WHERE USERID = ?"),
               {hashPassword(password), id});
    if (!plain.empty())
        done << QStringLiteral("replaced %1 plain-text passwords by hashes").arg(plain.size());
}

// Probes by trying to take the lock itself: on SQLite the database write lock, on PostgreSQL an
// exclusive lock on the table without waiting. A successful probe is rolled back at once and means
// not locked; any error counts as locked.
bool SchemaCheck::isLocked(const QString& table) {
    const QSqlDatabase db = connection_.db();
    try {
        if (connection_.engine() == Engine::SQLite) {
            runSql(db, QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            runSql(db, QStringLiteral("BEGIN"));
            runSql(db, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE NOWAIT").arg(table));
        }
        runSql(db, QStringLiteral("ROLLBACK"));
        return false;
    } catch (const DatabaseError&) {
        try {
            // Ends the transaction a failed probe may have left open, ignoring any error of its
            // own.
            runSql(db, QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError&) {
        }
        return true;
    }
}

} // namespace zendra::catalogue

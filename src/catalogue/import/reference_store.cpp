// The group, department and tare steps of an import: upserts keyed by code, each
// step in one transaction with prepared statements and an in-memory set of the
// codes that exist. Runs on the import's thread.
#include "catalogue/import/store_context.h"

#include "catalogue/import/keyed_writes.h"
#include "catalogue/import/line_text.h"
#include "catalogue/operations/sql_transaction.h"

#include <QSet>

namespace zendra::catalogue::import {
namespace {

// Reads the first column of every row the query returns into a set, once, so that exists() can
// answer for each code without a query of its own; duplicate keys collapse into one entry.
template <typename T> QSet<T> existingKeys(const QSqlDatabase& db, const QString& sql) {
    QSet<T> keys;
    QSqlQuery query = runSql(db, sql);
    while (query.next())
        keys.insert(query.value(0).value<T>());
    return keys;
}

// Both Atica variants take the branch that makes groups and departments from collectedGroups
// instead of reading group and department lines.
bool aticaFormat(const ImportSettings& settings) {
    return settings.format() == ImportFormat::Atica || settings.format() == ImportFormat::AticaNew;
}

enum class CodeTable { Groups, Departments };

// Inserts or updates rows of groups or departments keyed by their code.
class CodeUpsert {
public:
    // Chooses the table, key column and value columns: groups take the department code and then
    // the name, and departments take only the name, so values passed to write() must follow that
    // order. The existing keys are read here, inside whatever transaction is open.
    CodeUpsert(const QSqlDatabase& db, CodeTable table)
        : writes_(
              db,
              table == CodeTable::Groups ? QStringLiteral("TMGROUP") : QStringLiteral("TDEPART"),
              table == CodeTable::Groups ? QStringLiteral("MGROUPCODE")
                                         : QStringLiteral("DEPARTCODE"),
              table == CodeTable::Groups
                  ? QStringList{QStringLiteral("LNKDEPCODE"), QStringLiteral("MGROUPNAME")}
                  : QStringList{QStringLiteral("DEPARTNAME")},
              KeyedWrites::Mode::Upsert,
              existingKeys<QString>(db, table == CodeTable::Groups
                                            ? QStringLiteral("SELECT MGROUPCODE FROM TMGROUP")
                                            : QStringLiteral("SELECT DEPARTCODE FROM TDEPART"))) {}
    bool exists(int code) const { return writes_.exists(code); }
    void write(int code, const QVariantList& values, qint64 tag = 0) {
        writes_.write(code, values, tag);
    }
    void flush() { writes_.flush(); }
    std::optional<qint64> failedTag() const { return writes_.failedTag(); }

private:
    KeyedWrites writes_;
};

} // namespace

bool storeGroups(const StoreContext& context, const std::vector<SourceFile>& files,
                 StoreFailure& failure) {
    // Both lists are checked whatever the format, because the Atica branch reads collectedGroups;
    // with neither present the step succeeds without opening a transaction.
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.groups; }) &&
        !anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.collectedGroups; }))
        return true;
    // Declared outside the try so the catch can report where the step stopped; -1 remains when the
    // failure comes before any file.
    int fileIndex = -1;
    int line = 0;
    // Kept outside the try so failedTag() can still be read in the catch after the transaction
    // object is gone.
    std::optional<CodeUpsert> held;
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert& groups = held.emplace(context.db(), CodeTable::Groups);
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            const ImportLines& lines = files[f].parse.lines;
            if (aticaFormat(context.settings)) {
                for (int code : lines.collectedGroups) {
                    // The department is the code divided by ten, so group 1234 goes to department
                    // 123, and the name is made from the code; codes already in the table keep
                    // their rows.
                    if (!groups.exists(code))
                        groups.write(code, {code / 10, QStringLiteral("Группа %1").arg(code)});
                }
                continue;
            }
            for (const GroupRecord& group : lines.groups) {
                line = group.line;
                // Each row carries its file and line as a tag, because the upsert may be refused
                // later than here, at flush.
                groups.write(group.code, {group.department, textValue(group.name)},
                             lineTag(fileIndex, line));
            }
        }
        // Writes whatever is still held; a refusal here is blamed through failedTag() rather than
        // on the last line read.
        groups.flush();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        // blameTag overwrites fileIndex and line only when the writer names a refused row;
        // otherwise the last line read stands.
        if (held)
            blameTag(held->failedTag(), fileIndex, line);
        context.notify(kGroupsFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

bool storeDepartments(const StoreContext& context, const std::vector<SourceFile>& files,
                      StoreFailure& failure) {
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.departments; }) &&
        !anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.collectedGroups; }))
        return true;
    int fileIndex = -1;
    int line = 0;
    std::optional<CodeUpsert> held;
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert& departments = held.emplace(context.db(), CodeTable::Departments);
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            const ImportLines& lines = files[f].parse.lines;
            if (aticaFormat(context.settings)) {
                for (int group : lines.collectedGroups) {
                    // This is the same code/10 that the groups step stores as each generated
                    // group's department: group 57 gives department 5.
                    const int code = group / 10;
                    if (!departments.exists(code))
                        departments.write(code, {QStringLiteral("Отдел %1").arg(code)});
                }
                continue;
            }
            for (const DepartmentRecord& department : lines.departments) {
                line = department.line;
                departments.write(department.code, {textValue(department.name)},
                                  lineTag(fileIndex, line));
            }
        }
        departments.flush();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        if (held)
            blameTag(held->failedTag(), fileIndex, line);
        // Unlike the groups step, this step also reports the error through the operation before it
        // notifies.
        context.operation.reportDatabaseError(220, "Importing departments", error.message());
        context.notify(kDepartmentsFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

bool storeTares(const StoreContext& context, const std::vector<SourceFile>& files,
                StoreFailure& failure) {
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.tares; }))
        return true;
    int fileIndex = -1;
    int line = 0;
    std::optional<KeyedWrites> held;
    try {
        SqlTransaction transaction(context.db());
        // Tares are keyed by the number text in TareTab, with weight and name as values; existing
        // numbers are read as strings to match the string key given to write().
        KeyedWrites& tares = held.emplace(
            context.db(), QStringLiteral("RecR"), QStringLiteral("TareTab"),
            QStringList{QStringLiteral("WghTare"), QStringLiteral("Name")},
            KeyedWrites::Mode::Upsert,
            existingKeys<QString>(context.db(), QStringLiteral("SELECT TareTab FROM RecR")));
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            for (const TareRecord& tare : files[f].parse.lines.tares) {
                line = tare.line;
                // A weight must read as a decimal and be at most six characters. A bad weight ends
                // the whole step uncommitted, and it is reported through the operation's error
                // list rather than as a notification.
                if (!readDecimal(tare.weight) || tare.weight.size() > 6) {
                    context.operation.errors.report(
                        {context.operation.dmText(222, "Error"),
                         context.operation.dmText(221, "Importing tare. Invalid weight value")});
                    failure = {fileIndex, line,
                               QStringLiteral("invalid tare weight \"%1\"").arg(tare.weight)};
                    return false;
                }
                // The number must be one or two characters that read as an integer: "7" and "12"
                // pass, while "123" or an empty number end the step with kTaresFailed.
                if (tare.number.isEmpty() || tare.number.size() > 2 || !readInt(tare.number)) {
                    context.notify(kTaresFailed);
                    failure = {fileIndex, line,
                               QStringLiteral("invalid tare number \"%1\"").arg(tare.number)};
                    return false;
                }
                tares.write(tare.number, {tare.weight, textValue(tare.name)},
                            lineTag(fileIndex, line));
            }
        }
        tares.flush();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        if (held)
            blameTag(held->failedTag(), fileIndex, line);
        context.notify(kTaresFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

// Runs in its own transaction and adds the department only when the code is absent, so an existing
// department keeps its name.
bool ensureDepartment(const StoreContext& context, int code, const QString& name) {
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert departments(context.db(), CodeTable::Departments);
        if (!departments.exists(code))
            departments.write(code, {textValue(name)});
        departments.flush();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context.operation.reportDatabaseError(43, "Working with departments table",
                                              error.message());
        return false;
    }
}

} // namespace zendra::catalogue::import

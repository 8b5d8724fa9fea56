// The group, department and tare steps of an import: upserts keyed by code, each
// step in one transaction with prepared statements and an in-memory set of the
// codes that exist. Runs on the import's thread.
#include "catalogue/import/store_context.h"

#include "catalogue/import/line_text.h"
#include "catalogue/operations/sql_transaction.h"

#include <QSet>

namespace zendra::catalogue::import {
namespace {

template <typename T> QSet<T> existingKeys(const QSqlDatabase& db, const QString& sql) {
    QSet<T> keys;
    QSqlQuery query = runSql(db, sql);
    while (query.next())
        keys.insert(query.value(0).value<T>());
    return keys;
}

bool aticaFormat(const ImportSettings& settings) {
    return settings.format() == ImportFormat::Atica || settings.format() == ImportFormat::AticaNew;
}

// Inserts or updates one row keyed by an integer code.
class CodeUpsert {
public:
    CodeUpsert(const QSqlDatabase& db, const QString& table, const QString& key,
               const QStringList& columns, QSet<int> existing)
        : existing_(std::move(existing)) {
        QStringList sets;
        for (const QString& column : columns)
            sets << column + QStringLiteral(" = ?");
        update_ = prepareStatement(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                           .arg(table, sets.join(QStringLiteral(", ")), key));
        insert_ = prepareStatement(db, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?%4)")
                                           .arg(table, columns.join(QStringLiteral(", ")), key,
                                                QStringLiteral(", ?").repeated(columns.size())));
    }
    bool exists(int code) const { return existing_.contains(code); }
    void write(int code, const QVariantList& values) {
        QSqlQuery& query = exists(code) ? update_ : insert_;
        int i = 0;
        for (const QVariant& value : values)
            query.bindValue(i++, value);
        query.bindValue(i, code);
        execPrepared(query);
        existing_.insert(code);
    }

private:
    QSet<int> existing_;
    QSqlQuery update_;
    QSqlQuery insert_;
};

CodeUpsert groupUpsert(const QSqlDatabase& db) {
    return CodeUpsert(db, QStringLiteral("TMGROUP"), QStringLiteral("MGROUPCODE"),
                      {QStringLiteral("LNKDEPCODE"), QStringLiteral("MGROUPNAME")},
                      existingKeys<int>(db, QStringLiteral("SELECT MGROUPCODE FROM TMGROUP")));
}

CodeUpsert departmentUpsert(const QSqlDatabase& db) {
    return CodeUpsert(db, QStringLiteral("TDEPART"), QStringLiteral("DEPARTCODE"),
                      {QStringLiteral("DEPARTNAME")},
                      existingKeys<int>(db, QStringLiteral("SELECT DEPARTCODE FROM TDEPART")));
}

} // namespace

bool storeGroups(const StoreContext& context, const std::vector<SourceFile>& files,
                 StoreFailure& failure) {
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.groups; }) &&
        !anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.collectedGroups; }))
        return true;
    int fileIndex = -1;
    int line = 0;
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert groups = groupUpsert(context.db());
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            const ImportLines& lines = files[f].parse.lines;
            if (aticaFormat(context.settings)) {
                for (int code : lines.collectedGroups) {
                    if (!groups.exists(code))
                        groups.write(code, {code / 10, QStringLiteral("Группа %1").arg(code)});
                }
                continue;
            }
            for (const GroupRecord& group : lines.groups) {
                line = group.line;
                groups.write(group.code, {group.department, textValue(group.name)});
            }
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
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
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert departments = departmentUpsert(context.db());
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            const ImportLines& lines = files[f].parse.lines;
            if (aticaFormat(context.settings)) {
                for (int group : lines.collectedGroups) {
                    const int code = group / 10;
                    if (!departments.exists(code))
                        departments.write(code, {QStringLiteral("Отдел %1").arg(code)});
                }
                continue;
            }
            for (const DepartmentRecord& department : lines.departments) {
                line = department.line;
                departments.write(department.code, {textValue(department.name)});
            }
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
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
    try {
        SqlTransaction transaction(context.db());
        QSet<QString> existing =
            existingKeys<QString>(context.db(), QStringLiteral("SELECT TareTab FROM RecR"));
        QSqlQuery update = prepareStatement(
            context.db(),
            QStringLiteral("UPDATE RecR SET WghTare = ?, Name = ? WHERE TareTab = ?"));
        QSqlQuery insert = prepareStatement(
            context.db(),
            QStringLiteral("INSERT INTO RecR (WghTare, Name, TareTab) VALUES (?, ?, ?)"));
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            for (const TareRecord& tare : files[f].parse.lines.tares) {
                line = tare.line;
                if (!readDecimal(tare.weight) || tare.weight.size() > 6) {
                    context.operation.errors.report(
                        {context.operation.dmText(222, "Error"),
                         context.operation.dmText(221, "Importing tare. Invalid weight value")});
                    failure = {fileIndex, line,
                               QStringLiteral("invalid tare weight \"%1\"").arg(tare.weight)};
                    return false;
                }
                if (tare.number.isEmpty() || tare.number.size() > 2 || !readInt(tare.number)) {
                    context.notify(kTaresFailed);
                    failure = {fileIndex, line,
                               QStringLiteral("invalid tare number \"%1\"").arg(tare.number)};
                    return false;
                }
                QSqlQuery& query = existing.contains(tare.number) ? update : insert;
                query.bindValue(0, tare.weight);
                query.bindValue(1, textValue(tare.name));
                query.bindValue(2, tare.number);
                execPrepared(query);
                existing.insert(tare.number);
            }
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context.notify(kTaresFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

bool ensureDepartment(const StoreContext& context, int code, const QString& name) {
    try {
        SqlTransaction transaction(context.db());
        CodeUpsert departments = departmentUpsert(context.db());
        if (!departments.exists(code))
            departments.write(code, {textValue(name)});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context.operation.reportDatabaseError(43, "Working with departments table",
                                              error.message());
        return false;
    }
}

} // namespace zendra::catalogue::import

// Branch import; see branch_import.h.
#include "catalogue/import/branch_import.h"

#include "catalogue/import/branch_file.h"
#include "catalogue/import/exchange_files.h"
#include "catalogue/import/line_text.h"
#include "catalogue/import/store_context.h"
#include "catalogue/operations/sql_transaction.h"
#include "platform/codepages.h"

#include <QSqlError>

namespace zendra::catalogue::import {
namespace {

struct FileOutcome {
    int validRecords = 0;
    QStringList problems; // "line N: reason"
};

// Applies the records of one file; each record is undone alone when it fails.
class BranchFileApplier {
public:
    explicit BranchFileApplier(const QSqlDatabase& db) : db_(db) {
        deletePlu_ = prepareStatement(db_, QStringLiteral("DELETE FROM TPLU WHERE PLUNUMBER = ?"));
        QStringList sets{QStringLiteral("COMMODITY1 = ?"), QStringLiteral("COMMODITY2 = ?"),
                         QStringLiteral("COMMODITY3 = ?"), QStringLiteral("COMMODITY4 = ?"),
                         QStringLiteral("SELLDATE = ?"),   QStringLiteral("SELLTIME = ?"),
                         QStringLiteral("EANDATA = ?"),    QStringLiteral("BAR_TYPE = ?")};
        for (int i = 1; i <= kMessageLines; ++i)
            sets << QStringLiteral("MESSNAME%1 = ?").arg(i);
        for (int i = 1; i <= kIngredientLines; ++i)
            sets << QStringLiteral("INGRNAME%1 = ?").arg(i);
        updatePlu_ = prepareStatement(db_, QStringLiteral("UPDATE TPLU SET %1 WHERE PLUNUMBER = ?")
                                               .arg(sets.join(QStringLiteral(", "))));
    }

    // Empty when applied; else why the line is no valid record.
    QString apply(const QStringList& fields) {
        if (fields.size() == kBranchDeleteFields && fields[0] == QLatin1String("fx") &&
            fields[1] == QLatin1String("D")) {
            const auto plu = readPluNumber(fields[2]);
            if (!plu)
                return QStringLiteral("unreadable PLU number");
            return run(deletePlu_, {*plu});
        }
        if (fields.size() == kBranchAddFields && fields[0] == QLatin1String("fx") &&
            fields[1] == QLatin1String("A"))
            return update(fields);
        return QStringLiteral("not a branch record (%1 fields)").arg(fields.size());
    }

private:
    QString update(const QStringList& fields) {
        const auto plu = readPluNumber(fields[2]);
        const auto sellDate = readInt(fields[7]);
        const auto sellTime = readInt(fields[8]);
        const auto barType = readInt(fields[10]);
        if (!plu || !sellDate || !sellTime || !barType)
            return QStringLiteral("unreadable number field");
        QVariantList values;
        values << textValue(fields[3].left(250));
        for (int i = 4; i <= 6; ++i)
            values << textValue(fields[i].left(100));
        values << *sellDate << *sellTime << textValue(fields[9].left(13)) << *barType;
        for (int i = 11; i < 11 + kMessageLines + kIngredientLines; ++i)
            values << textValue(fields[i].left(100));
        values << *plu;
        return run(updatePlu_, values);
    }

    QString run(QSqlQuery& query, const QVariantList& values) {
        runSql(db_, QStringLiteral("SAVEPOINT branch_record"));
        int i = 0;
        for (const QVariant& value : values)
            query.bindValue(i++, value);
        if (query.exec()) {
            runSql(db_, QStringLiteral("RELEASE SAVEPOINT branch_record"));
            return QString();
        }
        const QString error = query.lastError().text();
        runSql(db_, QStringLiteral("ROLLBACK TO SAVEPOINT branch_record"));
        runSql(db_, QStringLiteral("RELEASE SAVEPOINT branch_record"));
        return QStringLiteral("PLU not updated: %1").arg(error);
    }

    QSqlDatabase db_;
    QSqlQuery deletePlu_;
    QSqlQuery updatePlu_;
};

FileOutcome applyFile(const QSqlDatabase& db, const QByteArray& bytes) {
    FileOutcome outcome;
    SqlTransaction transaction(db);
    BranchFileApplier applier(db);
    const std::vector<DecodedLine> lines = decodeLines(bytes, SymbolCode::Windows);
    for (const DecodedLine& line : lines) {
        if (line.text.isEmpty())
            continue;
        if (!line.text.startsWith(QLatin1String("fx;"))) {
            outcome.problems << QStringLiteral("line %1: not a branch record").arg(line.number);
            continue;
        }
        const QString problem = applier.apply(splitBranchLine(line.text));
        if (problem.isEmpty())
            ++outcome.validRecords;
        else
            outcome.problems << QStringLiteral("line %1: %2").arg(line.number).arg(problem);
    }
    transaction.commit();
    return outcome;
}

} // namespace

bool BranchImport::run(const QString& exchangeDirectory) {
    const QStringList files = waitingFiles(exchangeDirectory, QString::fromLatin1(kBranchFileMask));
    if (files.isEmpty())
        return false;
    QString error;
    if (!directoryAcceptsChanges(exchangeDirectory, &error)) {
        context_.reportError(0, "Branch import", QStringLiteral("EInOutError"), error);
        return false;
    }
    bool allValid = true;
    int validRecords = 0;
    for (const QString& path : files) {
        const FileContent content = readWholeFile(path);
        if (content.status == FileContent::Status::Vanished)
            continue;
        QStringList note{QStringLiteral("File: %1").arg(path)};
        bool stop = false;
        if (content.status == FileContent::Status::Unreadable) {
            note << QStringLiteral("cannot be read: %1").arg(content.error);
            stop = true;
        } else {
            try {
                const FileOutcome outcome = applyFile(context_.db(), content.bytes);
                validRecords += outcome.validRecords;
                note << outcome.problems;
            } catch (const DatabaseError& failure) {
                note << QStringLiteral("not applied: %1").arg(failure.message());
                context_.reportDatabaseError(46, "Working with PLU table", failure.message());
                stop = true;
            }
        }
        const bool clean = note.size() == 1;
        allValid = allValid && clean;
        const bool disposed =
            clean ? removeFile(path, &error) : moveToFailedFolder(path, note, &error);
        if (!disposed) {
            context_.reportError(0, "Branch import", QStringLiteral("EInOutError"), error);
            allValid = false;
        }
        if (stop)
            return false;
    }
    return allValid && validRecords > 0;
}

} // namespace zendra::catalogue::import

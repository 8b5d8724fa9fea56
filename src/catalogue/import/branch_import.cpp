// Branch import; see branch_import.h.
#include "catalogue/import/branch_import.h"

#include "catalogue/import/branch_file.h"

#include "catalogue/held_rows.h"
#include "catalogue/import/exchange_files.h"
#include "catalogue/import/line_text.h"
#include "catalogue/import/store_context.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/operations/sql_transaction.h"
#include "platform/codepages.h"

#include <QSet>
#include <QSqlError>

#include <algorithm>

namespace zendra::catalogue::import {
namespace {

struct FileOutcome {
    int validRecords = 0;
    // Problems are kept as "line N: reason", sorted by line number.
    QStringList problems; // "line N: reason"
};

QStringList updatedColumns() {
    QStringList columns{QStringLiteral("COMMODITY1"), QStringLiteral("COMMODITY2"),
                        QStringLiteral("COMMODITY3"), QStringLiteral("COMMODITY4"),
                        QStringLiteral("SELLDATE"),   QStringLiteral("SELLTIME"),
                        QStringLiteral("EANDATA"),    QStringLiteral("BAR_TYPE")};
    for (int i = 1; i <= kMessageLines; ++i)
        columns << QStringLiteral("MESSNAME%1").arg(i);
    for (int i = 1; i <= kIngredientLines; ++i)
        columns << QStringLiteral("INGRNAME%1").arg(i);
    return columns;
}

// Applies the records of one file; each record is undone alone when it fails.
// On SQLite every record is a statement in a savepoint of its own; on
// PostgreSQL records are held and sent as pieces over arrays, and a refused
// piece is written again record by record to find the records to blame.
class BranchFileApplier {
public:
    // A piece is written once this many rows are held.
    static constexpr int kPieceRows = 2000;

    explicit BranchFileApplier(const QSqlDatabase& db) : db_(db) {
        const QStringList columns = updatedColumns();
        // One change time for the whole file.
        const QString changedSet = QStringLiteral("CHANGED = ") + pluChangeLiteral(pluChangeTime());
        if (db.driverName() == QLatin1String("QPSQL")) {
            held_ = std::make_unique<HeldRows>(db, HeldRows::OnRefusal::KeepOthers);
            // The types cover the updated columns plus PLUNUMBER, so with N columns the PLU number
            // is array N. That is the u.c index the UPDATE matches on.
            const std::vector<QString> types = arrayElementTypes(
                QStringLiteral("TPLU"), QStringList(columns) << QStringLiteral("PLUNUMBER"));
            QStringList sets{changedSet};
            for (qsizetype i = 0; i < columns.size(); ++i)
                sets << QStringLiteral("%1 = u.c%2").arg(columns[i]).arg(i);
            // The delete target is added first, so in every flush its rows are written before the
            // update rows.
            deleteTarget_ = held_->addTarget(
                QStringLiteral("DELETE FROM TPLU USING %1 WHERE TPLU.PLUNUMBER = u.c0")
                    .arg(unnestSource({QStringLiteral("bigint")})),
                1);
            updateTarget_ = held_->addTarget(
                QStringLiteral("UPDATE TPLU SET %1 FROM %2 WHERE TPLU.PLUNUMBER = u.c%3")
                    .arg(sets.join(QStringLiteral(", ")), unnestSource(types))
                    .arg(columns.size()),
                int(types.size()));
            return;
        }
        // Drivers other than QPSQL use prepared statements with one ? per value, also ending with
        // the PLU number.
        deletePlu_ = prepareStatement(db_, QStringLiteral("DELETE FROM TPLU WHERE PLUNUMBER = ?"));
        QStringList sets{changedSet};
        for (const QString& column : columns)
            sets << column + QStringLiteral(" = ?");
        updatePlu_ = prepareStatement(db_, QStringLiteral("UPDATE TPLU SET %1 WHERE PLUNUMBER = ?")
                                               .arg(sets.join(QStringLiteral(", "))));
    }

    // Applies (or holds) the record of `line`; a line that is no valid record
    // is a problem at once, a refused record one when it is written.
    void apply(int line, const QStringList& fields) {
        // An empty problem means written or held. A held record counts as applied now, and flush()
        // takes it back off when it is refused.
        const QString problem = applyRecord(line, fields);
        if (problem.isEmpty())
            ++applied_;
        else
            problems_.emplace_back(line, problem);
    }

    // Used for lines that are not split into fields at all.
    void refuse(int line, const QString& problem) { problems_.emplace_back(line, problem); }

    // Writes what is held; the outcome with its problems in line order.
    FileOutcome finish() {
        // Flushing first brings the last piece's refusals into the list. The stable sort then
        // keeps problems of one line in the order they were found.
        flush();
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        FileOutcome outcome;
        outcome.validRecords = applied_;
        for (const auto& problem : problems_)
            outcome.problems
                << QStringLiteral("line %1: %2").arg(problem.first).arg(problem.second);
        return outcome;
    }

private:
    QString applyRecord(int line, const QStringList& fields) {
        // A delete record read back from "fx;D;<n>;" has exactly four fields. Other counts fall
        // through to the add check.
        if (fields.size() == kBranchDeleteFields && fields[0] == QLatin1String("fx") &&
            fields[1] == QLatin1String("D")) {
            const auto plu = readPluNumber(fields[2]);
            if (!plu)
                return QStringLiteral("unreadable PLU number");
            return write(line, deleteTarget_, deletePlu_, {*plu});
        }
        if (fields.size() == kBranchAddFields && fields[0] == QLatin1String("fx") &&
            fields[1] == QLatin1String("A"))
            return update(line, fields);
        return QStringLiteral("not a branch record (%1 fields)").arg(fields.size());
    }

    QString update(int line, const QStringList& fields) {
        const auto plu = readPluNumber(fields[2]);
        const auto sellDate = readInt(fields[7]);
        const auto sellTime = readInt(fields[8]);
        const auto barType = readInt(fields[10]);
        if (!plu || !sellDate || !sellTime || !barType)
            return QStringLiteral("unreadable number field");
        QVariantList values;
        // The first name is cut to 250 characters, and the other three names to 100.
        values << textValue(fields[3].left(250));
        for (int i = 4; i <= 6; ++i)
            values << textValue(fields[i].left(100));
        // The barcode field is cut to 13 characters.
        values << *sellDate << *sellTime << textValue(fields[9].left(13)) << *barType;
        // Fields 11 onwards are the message lines and then the ingredient lines, each cut to 100
        // characters.
        for (int i = 11; i < 11 + kMessageLines + kIngredientLines; ++i)
            values << textValue(fields[i].left(100));
        // The PLU number goes last, matching the last ? and the last array.
        values << *plu;
        return write(line, updateTarget_, updatePlu_, values);
    }

    // `values` end with the PLU number.
    QString write(int line, int target, QSqlQuery& query, const QVariantList& values) {
        if (!held_)
            return run(query, values);
        // The PLU number is always the last value.
        const qint64 plu = values.last().toLongLong();
        // Targets run as whole arrays in target order, not in file order. An "A" and then a "D" of
        // one PLU in the same piece would delete before updating, so the piece is written first.
        if (heldPlus_.contains(plu))
            flush(); // a later record of the same PLU comes after the earlier one
        ArrayColumns& row = held_->row(target);
        for (qsizetype i = 0; i < values.size(); ++i)
            row.set(int(i), arrayValueOf(values[i]));
        // The line number is the tag, so a refusal can be listed under its line.
        held_->hold(target, line);
        heldPlus_.insert(plu);
        if (held_->heldRows() >= kPieceRows)
            flush();
        return QString();
    }

    void flush() {
        // The PLUs seen so far only matter within one piece, so the set is emptied on every flush,
        // on either driver.
        heldPlus_.clear();
        if (!held_)
            return;
        // HeldRows uses KeepOthers here, so flush() returns the refused rows instead of throwing.
        // The other rows stay written.
        for (const HeldRows::Refusal& refusal : held_->flush()) {
            --applied_;
            problems_.emplace_back(int(refusal.tag),
                                   QStringLiteral("PLU not updated: %1").arg(refusal.error));
        }
    }

    QString run(QSqlQuery& query, const QVariantList& values) {
        // The savepoint undoes a failed record alone, and the file's transaction goes on.
        runSql(db_, QStringLiteral("SAVEPOINT branch_record"));
        int i = 0;
        for (const QVariant& value : values)
            query.bindValue(i++, value);
        if (query.exec()) {
            runSql(db_, QStringLiteral("RELEASE SAVEPOINT branch_record"));
            return QString();
        }
        // The error is read from this query before the savepoint statements run.
        const QString error = query.lastError().text();
        runSql(db_, QStringLiteral("ROLLBACK TO SAVEPOINT branch_record"));
        runSql(db_, QStringLiteral("RELEASE SAVEPOINT branch_record"));
        return QStringLiteral("PLU not updated: %1").arg(error);
    }

    QSqlDatabase db_;
    QSqlQuery deletePlu_;
    QSqlQuery updatePlu_;
    std::unique_ptr<HeldRows> held_;
    int deleteTarget_ = -1;
    int updateTarget_ = -1;
    QSet<qint64> heldPlus_;
    int applied_ = 0;
    std::vector<std::pair<int, QString>> problems_;
};

FileOutcome applyFile(const QSqlDatabase& db, const QByteArray& bytes) {
    // One transaction per file. commit() is only reached when no DatabaseError escaped.
    SqlTransaction transaction(db);
    BranchFileApplier applier(db);
    // Branch files are decoded as the Windows code page.
    const DecodedText decoded = decodeLines(bytes, SymbolCode::Windows);
    for (const DecodedLine& line : decoded.lines) {
        if (line.text.isEmpty())
            continue;
        // Lines without the "fx;" prefix are listed as problems without being split.
        if (!line.text.startsWith(QLatin1String("fx;"))) {
            applier.refuse(line.number, QStringLiteral("not a branch record"));
            continue;
        }
        applier.apply(line.number, splitBranchLine(line.text));
    }
    FileOutcome outcome = applier.finish();
    transaction.commit();
    return outcome;
}

} // namespace

bool BranchImport::run(const QString& exchangeDirectory) {
    const QStringList files = waitingFiles(exchangeDirectory, QString::fromLatin1(kBranchFileMask));
    // No waiting file means nothing to do, and the result is false.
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
        // A file that disappeared before it was read is passed over without a note.
        if (content.status == FileContent::Status::Vanished)
            continue;
        QStringList note{QStringLiteral("File: %1").arg(path)};
        bool stop = false;
        // An unreadable file is moved aside with its reason, and the run stops after it.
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
                // A database failure stops the run after this file is disposed of. Later files are
                // left for a later run.
                context_.reportDatabaseError(46, "Working with PLU table", failure.message());
                stop = true;
            }
        }
        // The note starts with the file line, so a file is clean only when nothing was added after
        // it.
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
    // True only when every file was clean and disposed of, and at least one record was applied.
    return allValid && validRecords > 0;
}

} // namespace zendra::catalogue::import

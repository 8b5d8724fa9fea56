// The message, deletion and block steps of an import: lines that name an
// existing PLU by number. A PLU that is not there is passed over. Each step runs
// in one transaction with prepared statements on the import's thread.
#include "catalogue/import/store_context.h"

#include "catalogue/import/keyed_writes.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/operations/sql_transaction.h"

namespace zendra::catalogue::import {

// Writes each message record's lines into the MESSNAME columns of the PLU it names, together with
// CHANGED. It returns true when no file has message lines or all writes commit; on a DatabaseError
// it fills failure and returns false.
bool storeMessages(const StoreContext& context, const std::vector<SourceFile>& files,
                   StoreFailure& failure) {
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.messages; }))
        return true;
    // The file and line of the record being written, kept outside the try so the catch can report
    // them; -1 means no file had been reached yet.
    int fileIndex = -1;
    int line = 0;
    // Kept outside the try so the catch can still ask which held write failed.
    std::optional<KeyedWrites> held;
    try {
        SqlTransaction transaction(context.db());
        QStringList columns;
        // The columns are MESSNAME1 to MESSNAME<kMessageLines>, then CHANGED. The values below are
        // appended in this same order.
        for (int i = 1; i <= kMessageLines; ++i)
            columns << QStringLiteral("MESSNAME%1").arg(i);
        columns << QStringLiteral("CHANGED");
        const QDateTime changed = pluChangeTime();
        KeyedWrites& messages =
            held.emplace(context.db(), QStringLiteral("TPLU"), QStringLiteral("PLUNUMBER"), columns,
                         KeyedWrites::Mode::UpdateOnly);
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            for (const MessageRecord& message : files[f].parse.lines.messages) {
                line = message.line;
                QVariantList texts;
                for (const QString& text : message.lines)
                    texts << textValue(text);
                // The change time goes last to match CHANGED at the end of the column list.
                texts << changed;
                // The tag lets a write that fails only when held writes are sent be traced back to
                // its own file and line.
                messages.write(message.pluNumber, texts, lineTag(fileIndex, line));
            }
        }
        // Sends any writes still held before the commit, so a failure there still lands in the
        // catch.
        messages.flush();
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        // blameTag may replace fileIndex and line with those of the failed held write, since the
        // loop may already have moved on to later records.
        if (held)
            blameTag(held->failedTag(), fileIndex, line);
        context.notify(kMessagesFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

// Within each file, all deletions run before all blocks, and every file is handled in one
// transaction.
bool storeDeletionsAndBlocks(const StoreContext& context, const std::vector<SourceFile>& files,
                             StoreFailure& failure) {
    if (!anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.deletions; }) &&
        !anyLines(
            files, [](const ImportLines& l) -> const auto& { return l.blocks; }))
        return true;
    int fileIndex = -1;
    int line = 0;
    try {
        SqlTransaction transaction(context.db());
        const QSqlDatabase db = context.db();
        // A deletion removes the number from all three tables, so that no TPLU2 or plu2mark row is
        // left behind for it.
        QSqlQuery deletes[] = {
            prepareStatement(db, QStringLiteral("DELETE FROM TPLU WHERE PLUNUMBER = ?")),
            prepareStatement(db, QStringLiteral("DELETE FROM TPLU2 WHERE PLUNUMBER = ?")),
            prepareStatement(db, QStringLiteral("DELETE FROM plu2mark WHERE PLUNUMBER = ?"))};
        QSqlQuery block = prepareStatement(
            db, QStringLiteral("UPDATE TPLU2 SET BLOCKLOAD = ? WHERE PLUNUMBER = ?"));
        QSqlQuery stamp =
            prepareStatement(db, QStringLiteral("UPDATE TPLU SET CHANGED = ? WHERE PLUNUMBER = ?"));
        // Every stamped PLU gets the same change time, so it is bound once and only the number is
        // rebound per record.
        stamp.bindValue(0, pluChangeTime());
        for (std::size_t f = 0; f < files.size(); ++f) {
            fileIndex = static_cast<int>(f);
            const ImportLines& lines = files[f].parse.lines;
            for (const DeletionRecord& deletion : lines.deletions) {
                line = deletion.line;
                for (QSqlQuery& query : deletes) {
                    query.bindValue(0, deletion.pluNumber);
                    execPrepared(query);
                }
            }
            for (const BlockRecord& record : lines.blocks) {
                line = record.line;
                block.bindValue(0, record.block);
                block.bindValue(1, record.pluNumber);
                execPrepared(block);
                // A block also stamps the PLU's CHANGED time in TPLU.
                stamp.bindValue(1, record.pluNumber);
                execPrepared(stamp);
            }
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context.operation.reportDatabaseError(48, "Working with PLU table", error.message());
        context.notify(kDeletionsFailed);
        failure = {fileIndex, line, error.message()};
        return false;
    }
}

} // namespace zendra::catalogue::import

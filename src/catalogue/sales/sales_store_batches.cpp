// Sales data store: the batch of a download, its pieces and savepoints, the
// sync level while it runs and the run of sales written again after a refused one.
#include "catalogue/sales/sales_store.h"

#include "catalogue/sales/sales_write_transaction.h"
#include "catalogue/settings.h"
#include "catalogue/transient_retry.h"

#include <QSqlRecord>

namespace zendra::catalogue {
namespace {

QString pragmaText(const QSqlDatabase& db, const char* name) {
    QSqlQuery query = runSql(db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

// Sales written on PostgreSQL between two savepoints of a piece: the most that
// is written again after a refused one.
constexpr std::size_t kSaleRunLength = 250;

bool SalesStore::BeginBatch() {
    if (batchOpen_)
        return false;
    batchOpen_ = true;
    batchFailed_ = false;
    pieceOpen_ = false;
    pieceHeld_ = false;
    piecesUnflushed_ = false;
    relaxSync();
    return true;
}

bool SalesStore::CommitPiece() {
    if (!batchOpen_)
        return false;
    try {
        commitPiece();
    } catch (const DatabaseError&) {
    }
    return !batchFailed_;
}

bool SalesStore::StorePiece(const std::function<bool()>& writes) {
    // The piece holds these writes alone, so that running it again repeats
    // nothing committed before.
    if (!CommitPiece())
        return false;
    const QSqlDatabase db = context_.db();
    pieceHeld_ = true;
    const bool stored = retryFailedTransaction(
        db,
        [&] {
            const bool written = writes();
            if (!written && isTransientState(lastFailedState(db)))
                return false; // undone and run again
            if (!written) {
                rollbackPiece(); // all or nothing: the writes before the refused one go too
                return false;
            }
            try {
                commitPiece();
            } catch (const DatabaseError&) {
            }
            return !batchFailed_;
        },
        [&] {
            qWarning("sales: a piece of a download lost a race with another workstation "
                     "(SQLSTATE %s); it runs again",
                     qPrintable(lastFailedState(db)));
            rollbackPiece();
            batchFailed_ = false; // the piece that failed to commit is gone, the earlier ones stay
        });
    pieceHeld_ = false;
    // Still open after the last run lost its race: nothing of it is kept.
    rollbackPiece();
    return stored && !batchFailed_;
}

bool SalesStore::CommitBatch() {
    if (!batchOpen_)
        return false;
    try {
        // PostgreSQL: the last commit waits for the log on the disk, and with it
        // for every piece committed before it.
        if (!pieceOpen_ && piecesUnflushed_)
            beginPiece();
        commitPiece(true);
    } catch (const DatabaseError&) {
        batchFailed_ = true;
    }
    batchOpen_ = false;
    piecesUnflushed_ = false;
    if (!restoreSync(true))
        batchFailed_ = true;
    return !batchFailed_;
}

void SalesStore::RollbackBatch() {
    if (!batchOpen_)
        return;
    batchOpen_ = false;
    pieceHeld_ = false;
    rollbackPiece();
    restoreSync(false);
}

void SalesStore::rollbackPiece() {
    saleRunOpen_ = false;
    saleRun_.clear();
    if (!pieceOpen_)
        return;
    pieceOpen_ = false;
    context_.db().rollback();
}

void SalesStore::relaxSync() {
    // Under WAL, a piece committed at the NORMAL level survives a crash of the
    // program; the end of the batch syncs the log once for all its pieces
    // instead of once per piece.
    if (context_.connection.engine() != Engine::SQLite)
        return;
    try {
        const QSqlDatabase db = context_.db();
        const int level = pragmaText(db, "synchronous").toInt();
        if (level > 1 &&
            pragmaText(db, "journal_mode").compare(QLatin1String("wal"), Qt::CaseInsensitive) ==
                0) {
            runSql(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            relaxedSync_ = level;
            relaxedPieces_ = false;
        }
    } catch (const DatabaseError&) {
        // Inside a transaction of the caller's: the level stays as it is.
    }
}

bool SalesStore::restoreSync(bool flush) {
    if (!relaxedSync_)
        return true;
    const int level = *relaxedSync_;
    const bool unsynced = relaxedPieces_;
    relaxedSync_.reset();
    relaxedPieces_ = false;
    const QSqlDatabase db = context_.db();
    try {
        runSql(db, QStringLiteral("PRAGMA synchronous = %1").arg(level));
        if (!flush || !unsynced)
            return true;
        // What the pieces committed is on the disk before the device may be
        // cleared: a commit at the connection's own level syncs the log file,
        // and with it every frame written to it before. Writing the user
        // version unchanged gives that commit a page to write. (The files are
        // never opened a second time here: closing any descriptor of a file
        // drops every lock this process holds on it, SQLite's included.)
        WriteTransaction transaction(context_.connection);
        QSqlQuery version = runSql(db, QStringLiteral("PRAGMA user_version"));
        const int value = version.next() ? version.value(0).toInt() : 0;
        version.finish();
        runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(value));
        transaction.commit();
        return true;
    } catch (const DatabaseError&) {
        return !flush;
    }
}

void SalesStore::beginPiece() {
    if (pieceOpen_)
        return;
    if (batchFailed_)
        throw DatabaseError(QStringLiteral("an earlier part of the batch was not committed"));
    beginWrite(context_.connection);
    pieceOpen_ = true;
    pieceOperations_ = 0;
    pieceTime_.start();
}

void SalesStore::commitPiece(bool last) {
    if (!pieceOpen_)
        return;
    pieceOpen_ = false;
    saleRunOpen_ = false; // the commit ends the savepoint too
    saleRun_.clear();
    QSqlDatabase db = context_.db();
    try {
        if (context_.connection.engine() == Engine::PostgreSQL) {
            if (last) {
                // A transaction id makes even an empty last piece wait for the log.
                runSql(db, QStringLiteral("select txid_current()"));
            } else {
                // The batch's last commit flushes the log for this one too.
                runSql(db, QStringLiteral("set local synchronous_commit to off"));
                piecesUnflushed_ = true;
            }
        }
    } catch (const DatabaseError&) {
        db.rollback();
        batchFailed_ = true;
        throw;
    }
    if (db.commit()) {
        if (relaxedSync_)
            relaxedPieces_ = true;
        return;
    }
    const QSqlError error = db.lastError();
    noteFailedStatement(db, error);
    db.rollback();
    batchFailed_ = true;
    throw DatabaseError(error.text());
}

bool SalesStore::finishOperation(bool succeeded, int operations) {
    if (!batchOpen_)
        return succeeded;
    pieceOperations_ += operations;
    if (pieceOpen_ && !pieceHeld_ &&
        (pieceOperations_ >= kBatchPieceOperations || pieceTime_.elapsed() >= kBatchPieceMs)) {
        try {
            commitPiece();
        } catch (const DatabaseError&) {
            return false;
        }
    }
    return succeeded && !batchFailed_;
}

void SalesStore::closeSaleRun() {
    if (!saleRunOpen_)
        return;
    saleRunOpen_ = false;
    saleRun_.clear();
    runSql(context_.db(), QStringLiteral("release savepoint sales_run"));
}

void SalesStore::replaySaleRun() {
    // The refused insert aborted the transaction: back to the run's savepoint,
    // and the run's sales once more (all of them were taken before).
    const QSqlDatabase db = context_.db();
    for (bool again = true; again;) {
        again = false;
        runSql(db, QStringLiteral("rollback to savepoint sales_run"));
        for (std::size_t i = 0; i < saleRun_.size(); ++i) {
            try {
                insertSale(saleRun_[i].first, saleRun_[i].second);
            } catch (const DatabaseError&) {
                saleRun_.resize(i);
                again = true;
                break;
            }
        }
    }
}

bool SalesStore::insertSaleInPiece(int device, const SaleTransaction& sale) {
    // SQLite undoes a refused statement alone and keeps the transaction.
    if (context_.connection.engine() != Engine::PostgreSQL)
        return insertSale(device, sale);
    if (!saleRunOpen_) {
        runSql(context_.db(), QStringLiteral("savepoint sales_run"));
        saleRunOpen_ = true;
    }
    try {
        insertSale(device, sale);
    } catch (const DatabaseError&) {
        replaySaleRun();
        throw;
    }
    saleRun_.emplace_back(device, sale);
    if (saleRun_.size() >= kSaleRunLength)
        closeSaleRun();
    return true;
}

} // namespace zendra::catalogue

// The sales data store: totals, transactions and operator sessions downloaded
// from the devices, the staging tables of the transactional report, and the
// purge of old sales at start-up. Every store operation is one database
// transaction, so a failure leaves no half-written merge behind; none shows a
// message (the jobs post their statuses).
//
// A batch (one download) writes in pieces: a piece's transaction begins with
// its first operation and is committed after kBatchPieceOperations operations
// or kBatchPieceMs milliseconds, so other connections are never kept from
// writing for longer than that. Inside a piece every operation is kept whole or
// undone alone: multi-statement ones in a savepoint, single inserts by the
// engine itself (SQLite) or, on PostgreSQL, where a refused statement aborts the
// transaction, by going back to a savepoint taken every few hundred sales and
// writing the sales since then again. Pieces are committed without waiting for
// the disk (SQLite under WAL: the NORMAL level; PostgreSQL: no synchronous
// commit); the batch's end waits once for all of them. On SQLite every write
// transaction takes the write lock when it begins, so parallel downloads wait
// for each other instead of failing. A piece stored with StorePiece that lost
// a race with another workstation (SQLSTATE 40001 or 40P01) is undone and run
// again, as an import step is.
//
// Threads: a SalesStore belongs to the thread of its context's connection and
// must go before that connection. A download job builds its own on its own
// connection.
#pragma once

#include "catalogue/array_rows.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/sales/sales_records.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zendra::catalogue {

// Sales older than this many days are purged at start-up.
inline constexpr int kSalesKeptDays = 93;
// Bounds of one committed piece of a batch.
inline constexpr int kBatchPieceOperations = 500;
inline constexpr int kBatchPieceMs = 200;

class SalesStore {
public:
    explicit SalesStore(const OperationContext& context) : context_(context) {}
    SalesStore(const SalesStore&) = delete;
    SalesStore& operator=(const SalesStore&) = delete;

    // Replaces the device's user-requested row of the PLU (any date) by today's
    // row with the summed halves; automatic downloads add rows instead.
    bool StoreSalesReport(int device, const SalesReportRecord& record, bool autoReport);
    // Stores what was added since the automatic rows counted from
    // StartReportDate: running totals minus their sums (negative after a reset).
    bool StoreSalesReportDifference(int device, const RunningTotalsRecord& record, bool autoReport);
    // Appends one sale; nothing is merged. Reuses one prepared statement.
    bool StoreTransaction(int device, const SaleTransaction& sale);
    // Appends the sales in their order up to the first one the database refuses
    // and returns how many were stored (all when none was refused); the refused
    // one and those after it are not stored. Inside a batch every sale counts as
    // an operation of the piece. On PostgreSQL they go as one statement over
    // arrays instead of a statement each.
    std::size_t StoreSales(const std::vector<DeviceSale>& sales);
    // Appends many sales of one device in one transaction (all or none).
    bool StoreTransactions(int device, const QList<SaleTransaction>& sales);
    // Opens or closes an operator session on the device.
    bool StoreOperatorEvent(int device, const OperatorEvent& event);
    // Empties both staging tables, whichever instance staged the rows.
    bool ClearStagingTables();
    // The stored totals of one device or all, by device, PLU and row order;
    // nullopt after an error.
    std::optional<QList<ReportRow>> ReportRows(std::optional<int> device) const;
    // A download-wide batch: until CommitBatch (or RollbackBatch) the store
    // operations are committed in pieces instead of one by one. A refused
    // operation leaves the others of its piece in place. CommitBatch commits the
    // last piece and is true only when every piece was committed: a job clears
    // the device's data only then. RollbackBatch undoes the piece not yet
    // committed.
    bool BeginBatch();
    // Commits what the batch holds so far; the batch stays open. False when a
    // piece of the batch could not be committed.
    bool CommitPiece();
    // Commits what the batch holds, then runs `writes` (store operations, false
    // when one was refused) as a piece of their own and commits it: all of
    // them or, when one was refused, none. A piece that lost a race is rolled
    // back and `writes` run again, up to three runs in all. False when an
    // operation was refused or the piece could not be committed.
    bool StorePiece(const std::function<bool()>& writes);
    bool CommitBatch();
    void RollbackBatch();
    bool batchOpen() const { return batchOpen_; }

    // Deletes sales and report rows older than 93 days before `now`; a failure
    // is reported ("Purging plutotal table") and nothing is deleted.
    void PurgeOldSales(const QDateTime& now = QDateTime::currentDateTime());
    // The cut-offs of the purge: totals logged before the first, report rows
    // dated before the second are old.
    static std::pair<QDateTime, QDate> purgeCutoffs(const QDateTime& now);

private:
    class Scope;
    bool insertSale(int device, const SaleTransaction& sale);
    // Batch pieces (all throw DatabaseError).
    void beginPiece();
    // `last`: the batch's end, which waits until the log is on the disk.
    void commitPiece(bool last = false);
    void rollbackPiece();
    // Counts an operation of the open batch and commits the piece when due;
    // false when a piece could not be committed.
    bool finishOperation(bool succeeded, int operations = 1);
    // The leading sales that were stored (throw DatabaseError).
    std::size_t insertSalesOneByOne(const std::vector<DeviceSale>& sales);
    std::size_t insertSalesAsArrays(const std::vector<DeviceSale>& sales);
    // PostgreSQL sales between savepoints.
    bool insertSaleInPiece(int device, const SaleTransaction& sale);
    void closeSaleRun();
    void replaySaleRun();
    // SQLite under WAL: pieces commit without syncing the log, the batch's
    // end syncs it (restoreSync(true)).
    void relaxSync();
    bool restoreSync(bool flush);

    const OperationContext& context_;
    std::optional<QSqlQuery> insertSale_;
    std::unique_ptr<ArrayStatement> insertSales_; // PostgreSQL
    ArrayColumns saleRows_{6};
    bool batchOpen_ = false;
    bool batchFailed_ = false; // a piece could not be committed
    bool pieceOpen_ = false;
    bool pieceHeld_ = false; // StorePiece: no commit between its operations
    int pieceOperations_ = 0;
    QElapsedTimer pieceTime_;
    bool saleRunOpen_ = false;
    std::vector<std::pair<int, SaleTransaction>> saleRun_;
    std::optional<int> relaxedSync_; // the connection's own level while relaxed
    bool relaxedPieces_ = false;     // pieces committed at the relaxed level
    bool piecesUnflushed_ = false;   // PostgreSQL: pieces committed without waiting for the log
};

// Opens a batch on the store and rolls it back unless committed.
class SalesBatch {
public:
    explicit SalesBatch(SalesStore& store) : store_(store), open_(store.BeginBatch()) {}
    ~SalesBatch() {
        if (open_)
            store_.RollbackBatch();
    }
    SalesBatch(const SalesBatch&) = delete;
    SalesBatch& operator=(const SalesBatch&) = delete;

    bool isOpen() const { return open_; }
    bool commit() {
        const bool committed = open_ && store_.CommitBatch();
        open_ = false;
        return committed;
    }

private:
    SalesStore& store_;
    bool open_;
};

} // namespace zendra::catalogue

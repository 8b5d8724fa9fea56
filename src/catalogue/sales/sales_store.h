// The sales data store: totals, transactions and operator sessions downloaded
// from the devices, the staging tables of the transactional report, and the
// purge of old sales at start-up. Every store operation is one database
// transaction, so a failure leaves no half-written merge behind; none shows a
// message (the jobs post their statuses).
//
// Threads: a SalesStore belongs to the thread of its context's connection and
// must go before that connection. A download job builds its own on its own
// connection.
#pragma once

#include "catalogue/operations/operation_context.h"
#include "catalogue/sales/sales_records.h"

#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <optional>

namespace zendra::catalogue {

// Sales older than this many days are purged at start-up.
inline constexpr int kSalesKeptDays = 93;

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
    // Appends many sales of one device in one transaction (all or none).
    bool StoreTransactions(int device, const QList<SaleTransaction>& sales);
    // Opens or closes an operator session on the device.
    bool StoreOperatorEvent(int device, const OperatorEvent& event);
    // Empties both staging tables, whichever instance staged the rows.
    bool ClearStagingTables();
    // The stored totals of one device or all, by device, PLU and row order;
    // nullopt after an error.
    std::optional<QList<ReportRow>> ReportRows(std::optional<int> device) const;
    // A download-wide transaction: until CommitBatch (or RollbackBatch) every
    // store operation writes into it (multi-statement operations each inside a
    // savepoint, so a failed one still leaves nothing behind) and nothing is
    // committed row by row. A job commits before it clears the device's data.
    bool BeginBatch();
    bool CommitBatch();
    void RollbackBatch();
    bool batchOpen() const { return batchOpen_; }

    // Deletes sales and report rows older than 93 days before `now`; a failure
    // is reported ("Purging plutotal table") and nothing is deleted.
    void PurgeOldSales(const QDateTime& now = QDateTime::currentDateTime());

private:
    class Scope;
    bool insertSale(int device, const SaleTransaction& sale);

    const OperationContext& context_;
    std::optional<QSqlQuery> insertSale_;
    bool batchOpen_ = false;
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

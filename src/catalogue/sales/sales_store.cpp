// Sales data store; see sales_store.h.
#include "catalogue/sales/sales_store.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/sales/sales_write_transaction.h"
#include "catalogue/sales/session_times.h"
#include "catalogue/settings.h"
#include "catalogue/transient_retry.h"

#include <QSqlError>
#include <QSqlRecord>
#include <limits>

namespace zendra::catalogue {
namespace {

using platform::Fixed4;

// The 32-bit limits are held as int64 so that a uint32 PLU or an int64 quantity is compared
// without being cut first.
constexpr std::int64_t kMaxInteger = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMinInteger = std::numeric_limits<std::int32_t>::min();

// The Integer columns hold 32-bit signed values; larger ones are refused
// instead of being stored cut.
void requireInteger(std::int64_t value, const char* what) {
    // For example, a PLU of 3000000000 is above 2147483647 and throws here; the store operation's
    // catch then returns finishOperation(false).
    if (value < kMinInteger || value > kMaxInteger)
        throw DatabaseError(QStringLiteral("%1 %2 is out of the integer range")
                                .arg(QString::fromLatin1(what))
                                .arg(value));
}

// Deletes the device's rows of this PLU whose AutoReport is not true, whatever their date. Rows
// added by automatic downloads stay.
void deleteUserRequestedRow(const QSqlDatabase& db, int device, std::uint32_t plu) {
    runSql(db,
           QStringLiteral("Delete from Report Where (Scale=?) and (PLU=?) and "
                          "(AutoReport<>?)"),
           {device, qint64(plu), true});
}

// The row is dated today. The quantity is checked against the 32-bit range, and the weight and
// price go in as doubles.
void appendReportRow(const QSqlDatabase& db, int device, std::uint32_t plu, std::int64_t quantity,
                     Fixed4 weight, Fixed4 price, bool autoReport) {
    requireInteger(quantity, "Quantity");
    insertRow(db, QStringLiteral("Report"),
              {QStringLiteral("RDate"), QStringLiteral("Scale"), QStringLiteral("PLU"),
               QStringLiteral("Quantity"), QStringLiteral("Weight"), QStringLiteral("Price"),
               QStringLiteral("AutoReport")},
              {QDate::currentDate(), device, qint64(plu), qint64(quantity), weight.toDouble(),
               price.toDouble(), autoReport});
}

} // namespace
// The transaction of one store operation: a transaction of its own, or a
// savepoint inside the batch's open piece.
class SalesStore::Scope {
public:
    // Inside a batch, the open piece is started (or joined) and the sale run is closed before the
    // savepoint is taken. A rollback to this savepoint must therefore never reach sales that are
    // replayed from the run. Outside a batch, the operation gets a WriteTransaction of its own.
    explicit Scope(SalesStore& store) : db_(store.context_.db()) {
        if (store.batchOpen_) {
            store.beginPiece();
            store.closeSaleRun(); // going back to the run must not undo this one
            runSql(db_, QStringLiteral("savepoint sales_operation"));
        } else {
            transaction_.emplace(store.context_.connection);
        }
    }
    // Only the savepoint path is undone here. When the operation had its own transaction, the
    // rollback is left to the WriteTransaction member. Errors are swallowed because a destructor
    // must not throw while a DatabaseError is already unwinding.
    ~Scope() {
        if (done_ || transaction_)
            return;
        try {
            runSql(db_, QStringLiteral("rollback to savepoint sales_operation"));
            runSql(db_, QStringLiteral("release savepoint sales_operation"));
        } catch (const DatabaseError&) {
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // done_ is set only after the commit or release succeeded. If either throws, the destructor
    // still rolls back to the savepoint.
    void commit() {
        if (transaction_)
            transaction_->commit();
        else
            runSql(db_, QStringLiteral("release savepoint sales_operation"));
        done_ = true;
    }

private:
    QSqlDatabase db_;
    std::optional<WriteTransaction> transaction_;
    bool done_ = false;
};

// The PLU is checked before the Scope is built, so an out-of-range PLU fails without opening a
// savepoint. The halves are summed, e.g. count1 3 and count2 2 store a quantity of 5.
bool SalesStore::StoreSalesReport(int device, const SalesReportRecord& record, bool autoReport) {
    try {
        requireInteger(record.plu, "PLU");
        const QSqlDatabase db = context_.db();
        Scope transaction(*this);
        deleteUserRequestedRow(db, device, record.plu);
        appendReportRow(db, device, record.plu, record.count1 + record.count2,
                        record.weight1 + record.weight2, record.amount1 + record.amount2,
                        autoReport);
        transaction.commit();
        return finishOperation(true);
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// Stores the running totals minus what the automatic rows of this device and PLU already hold,
// counted from the date of StartReportDate. For example, a running count of 120 with 100 already
// summed stores 20. After a device reset, a count of 5 stores -95.
bool SalesStore::StoreSalesReportDifference(int device, const RunningTotalsRecord& record,
                                            bool autoReport) {
    try {
        requireInteger(record.plu, "PLU");
        const QSqlDatabase db = context_.db();
        Scope transaction(*this);
        deleteUserRequestedRow(db, device, record.plu);
        QSqlQuery sums =
            runSql(db,
                   QStringLiteral("Select SUM(Quantity) as Quantity,SUM(Weight) as Weight,"
                                  "       SUM(Price) as Price from Report "
                                  "Where (RDate>=?) and (AutoReport=?) and (Scale=?) and (PLU=?)"),
                   {context_.settings.Communication.StartReportDate.date(), true, device,
                    qint64(record.plu)});
        std::int64_t quantity = 0;
        Fixed4 weight;
        Fixed4 price;
        // With no matching rows, SUM gives one row of NULLs, which convert to 0. If no row comes
        // back at all, the zeros set above are kept.
        if (sums.next()) {
            quantity = sums.value(0).toLongLong();
            weight = Fixed4::fromDouble(sums.value(1).toDouble());
            price = Fixed4::fromDouble(sums.value(2).toDouble());
        }
        // The sum itself is checked here; the difference is checked again in appendReportRow.
        requireInteger(quantity, "Summed quantity");
        appendReportRow(db, device, record.plu, record.count - quantity, record.weight - weight,
                        record.amount - price, autoReport);
        transaction.commit();
        return finishOperation(true);
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// Throws instead of returning false, and it does not count an operation; the callers catch the
// error and call finishOperation. The statement is prepared on first use and kept for later calls.
bool SalesStore::insertSale(int device, const SaleTransaction& sale) {
    requireInteger(sale.plu, "PLU");
    if (!insertSale_) {
        QSqlQuery query(context_.db());
        if (!query.prepare(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, "
                                          "TRANS_QTY, TRANS_TP, LogDateTime) "
                                          "values (?, ?, ?, ?, ?, ?)")))
            throw DatabaseError(query.lastError().text());
        insertSale_ = std::move(query);
    }
    QSqlQuery& query = *insertSale_;
    query.bindValue(0, device);
    query.bindValue(1, qint64(sale.plu));
    query.bindValue(2, sale.weight.toDouble());
    query.bindValue(3, int(sale.quantity));
    query.bindValue(4, sale.amount.toDouble());
    query.bindValue(5, sale.time);
    if (!query.exec()) {
        noteFailedStatement(query);
        const QString error = query.lastError().text();
        // Prepared again next time: a connection opened again has lost it.
        insertSale_.reset();
        throw DatabaseError(error);
    }
    return true;
}

// Outside a batch, the insert runs on its own, with no Scope, and finishOperation is called only
// when it fails. Inside a batch, it counts as one operation of the piece.
bool SalesStore::StoreTransaction(int device, const SaleTransaction& sale) {
    try {
        if (!batchOpen_)
            return insertSale(device, sale);
        beginPiece();
        return finishOperation(insertSaleInPiece(device, sale));
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// An empty list returns 0 without counting any operation. Outside a batch, the own transaction
// commits the leading sales that were stored even when a later one was refused. A failed commit,
// or any other DatabaseError, makes the count 0.
std::size_t SalesStore::StoreSales(const std::vector<DeviceSale>& sales) {
    if (sales.empty())
        return 0;
    std::size_t stored = 0;
    try {
        std::optional<WriteTransaction> own;
        if (batchOpen_) {
            beginPiece();
            closeSaleRun(); // going back to the run must not undo these
        } else {
            own.emplace(context_.connection);
        }
        stored = context_.connection.engine() == Engine::PostgreSQL ? insertSalesAsArrays(sales)
                                                                    : insertSalesOneByOne(sales);
        if (own)
            own->commit();
    } catch (const DatabaseError&) {
        stored = 0;
    }
    // For example, 10 sales where the 7th is refused give stored 6 and count 7 operations: the 6
    // stored ones plus the refused one.
    const bool all = stored == sales.size();
    // A refused sale is an operation that failed, and the ones after it were not made.
    finishOperation(all, int(stored) + (all ? 0 : 1));
    // Stored in a piece that could not be committed is not stored.
    return batchOpen_ && batchFailed_ ? 0 : stored;
}

// Returns the index of the first refused sale, which equals the number stored before it. On SQLite
// those stay written.
std::size_t SalesStore::insertSalesOneByOne(const std::vector<DeviceSale>& sales) {
    // SQLite undoes a refused statement alone and keeps the transaction.
    for (std::size_t i = 0; i < sales.size(); ++i) {
        try {
            insertSale(sales[i].device, sales[i].sale);
        } catch (const DatabaseError&) {
            return i;
        }
    }
    return sales.size();
}

// The statement is built once and reused. It inserts every collected row in one call, inside a
// savepoint of its own, so a failure can be narrowed to the first refused row without losing the
// rest of the piece.
std::size_t SalesStore::insertSalesAsArrays(const std::vector<DeviceSale>& sales) {
    const QSqlDatabase db = context_.db();
    if (!insertSales_) {
        const QStringList columns{QStringLiteral("ScaleID"),  QStringLiteral("TRANS_PLU"),
                                  QStringLiteral("TRANS_WT"), QStringLiteral("TRANS_QTY"),
                                  QStringLiteral("TRANS_TP"), QStringLiteral("LogDateTime")};
        insertSales_ = std::make_unique<ArrayStatement>(
            db, QStringLiteral("insert into PLUTotal (%1) select * from %2")
                    .arg(columns.join(QStringLiteral(", ")),
                         unnestSource(arrayElementTypes(QStringLiteral("PLUTotal"), columns))));
    }
    // A member buffer that is cleared and refilled on each call.
    ArrayColumns& rows = saleRows_;
    rows.clear();
    std::size_t valid = 0;
    for (; valid < sales.size(); ++valid) {
        const SaleTransaction& sale = sales[valid].sale;
        // insertSale would throw on such a PLU. Here the loop stops instead, so valid counts the
        // sales before it, and the later ones are not sent.
        if (sale.plu > std::uint32_t(kMaxInteger))
            break; // refused as the single insert refuses it
        rows.set(0, qint64(sales[valid].device));
        rows.set(1, qint64(sale.plu));
        rows.set(2, sale.weight.toDouble());
        rows.set(3, qint64(sale.quantity));
        rows.set(4, sale.amount.toDouble());
        rows.set(5, sale.time);
        rows.endRow();
    }
    // With nothing to write, no savepoint is taken.
    if (valid == 0)
        return 0;
    runSql(db, QStringLiteral("savepoint sales_rows"));
    try {
        try {
            insertSales_->exec(rows);
        } catch (const DatabaseError&) {
            // The refused statement aborted the transaction: back to the
            // savepoint, find the first sale refused alone, and store the ones
            // before it again.
            runSql(db, QStringLiteral("rollback to savepoint sales_rows"));
            // For example, with 5 rows where row 3 is refused, rows 0 to 2 go in one by one and
            // row 3 throws. The rollback undoes rows 0 to 2, the rows are cut to 3, and they are
            // written again in one call, so valid becomes 3.
            int first = 0;
            try {
                for (; first < rows.rows(); ++first)
                    insertSales_->execRow(rows, first);
            } catch (const DatabaseError&) {
                runSql(db, QStringLiteral("rollback to savepoint sales_rows"));
                rows.truncate(first);
                if (first > 0)
                    insertSales_->exec(rows);
            }
            valid = std::size_t(first);
        }
        runSql(db, QStringLiteral("release savepoint sales_rows"));
    } catch (const DatabaseError&) {
        // A failure of the retry or of the release undoes everything this call wrote and reports
        // none of it stored. If these statements throw as well, StoreSales' catch makes the count
        // 0.
        runSql(db, QStringLiteral("rollback to savepoint sales_rows"));
        runSql(db, QStringLiteral("release savepoint sales_rows"));
        return 0;
    }
    return valid;
}

// All or none: the first refused sale throws past commit, and the Scope undoes the earlier ones.
// The whole list counts as one operation, and an empty list commits nothing and returns true.
bool SalesStore::StoreTransactions(int device, const QList<SaleTransaction>& sales) {
    try {
        Scope transaction(*this);
        for (const SaleTransaction& sale : sales)
            insertSale(device, sale);
        transaction.commit();
        return finishOperation(true);
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// Reads the device's row marked LastClerk, then applies the event inside one Scope. A log-out with
// no such row changes nothing and still succeeds.
bool SalesStore::StoreOperatorEvent(int device, const OperatorEvent& event) {
    try {
        const QSqlDatabase db = context_.db();
        Scope transaction(*this);
        QSqlQuery last = runSql(db,
                                QStringLiteral("select ClerkID, LogINDateTime, LogOUTDateTime "
                                               "from ClerkLog where ScaleID=? and LastClerk=?"),
                                {device, true});
        const bool hasLast = last.next();
        const int lastClerk = hasLast ? last.value(0).toInt() : 0;
        const QDateTime lastIn = hasLast ? last.value(1).toDateTime() : QDateTime();
        const QDateTime lastOut = hasLast ? last.value(2).toDateTime() : QDateTime();
        // Ends the select's result set before the updates and the insert on ClerkLog run.
        last.finish();

        const auto setLastOut = [&](const QDateTime& time) {
            runSql(db,
                   QStringLiteral("update ClerkLog set LogOUTDateTime=? where ScaleID=? and "
                                  "LastClerk=?"),
                   {time, device, true});
        };
        const auto dropLastMark = [&] {
            runSql(db,
                   QStringLiteral("update ClerkLog set LastClerk=? where ScaleID=? and "
                                  "LastClerk=?"),
                   {false, device, true});
        };

        // A log-in may first close the previous session, then always drops the LastClerk mark from
        // the previous row and inserts a new open row that carries the mark.
        if (event.kind == OperatorEvent::kLogIn) {
            if (hasLast) {
                // The previous session is closed when it is still open, or when its log-out time
                // equals the new log-in time; its log-out becomes closingTimeBefore(event.time).
                if (isOpenSessionMark(lastOut) || lastOut == event.time)
                    setLastOut(closingTimeBefore(event.time));
                dropLastMark();
            }
            insertRow(db, QStringLiteral("ClerkLog"),
                      {QStringLiteral("ScaleID"), QStringLiteral("ClerkID"),
                       QStringLiteral("LogINDateTime"), QStringLiteral("LogOUTDateTime"),
                       QStringLiteral("LastClerk")},
                      {device, event.operatorNumber, event.time, openSessionMark(), true});
        } else if (hasLast) {
            // A log-out by the marked operator closes that session only if it is still open. A
            // log-out by any other operator leaves the session's times as they are and only drops
            // the mark.
            if (lastClerk == event.operatorNumber) {
                if (isOpenSessionMark(lastOut))
                    setLastOut(lastIn != event.time ? event.time : lastSecondOfMinute(event.time));
            } else {
                dropLastMark();
            }
        }
        transaction.commit();
        return finishOperation(true);
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// Both tables are emptied without a filter and in one Scope, so either both are cleared or neither
// is.
bool SalesStore::ClearStagingTables() {
    try {
        const QSqlDatabase db = context_.db();
        Scope transaction(*this);
        runSql(db, QStringLiteral("delete from tmpPluTotal"));
        runSql(db, QStringLiteral("delete from tmpClerkLog"));
        transaction.commit();
        return finishOperation(true);
    } catch (const DatabaseError&) {
        return finishOperation(false);
    }
}

// Reads without a Scope and without counting an operation. The ID is the last sort key, so the
// rows of one device and PLU come in insertion order.
std::optional<QList<ReportRow>> SalesStore::ReportRows(std::optional<int> device) const {
    try {
        const QString select = QStringLiteral(
            "select RDate, Scale, PLU, Quantity, Weight, Price, AutoReport from Report");
        QSqlQuery query =
            device ? runSql(context_.db(),
                            select + QStringLiteral(" where Scale=? order by Scale, PLU, ID"),
                            {*device})
                   : runSql(context_.db(), select + QStringLiteral(" order by Scale, PLU, ID"));
        QList<ReportRow> rows;
        while (query.next())
            rows.append({query.value(0).toDate(), query.value(1).toInt(),
                         query.value(2).toLongLong(), query.value(3).toLongLong(),
                         Fixed4::fromDouble(query.value(4).toDouble()),
                         Fixed4::fromDouble(query.value(5).toDouble()), query.value(6).toBool()});
        return rows;
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// For example, now at 10:30 gives a cut-off of 93 days earlier at 10:30. Rows dated on the
// cut-off's day fall before that moment, so the report cut-off is the next day. When the cut-off
// is at midnight exactly, its own day is kept.
std::pair<QDateTime, QDate> SalesStore::purgeCutoffs(const QDateTime& now) {
    const QDateTime cutoff = now.addDays(-kSalesKeptDays);
    // A report row is older than the cut-off when its date is before the cut-off's
    // day, or on that day when the cut-off is later than midnight.
    return {cutoff, cutoff.time() == QTime(0, 0) ? cutoff.date() : cutoff.date().addDays(1)};
}

// Both deletes share one Scope, so a failure of the second one also undoes the first. No operation
// is counted with finishOperation.
void SalesStore::PurgeOldSales(const QDateTime& now) {
    const auto [cutoff, reportCutoff] = purgeCutoffs(now);
    try {
        const QSqlDatabase db = context_.db();
        Scope transaction(*this);
        runSql(db, QStringLiteral("delete from PluTotal where logdatetime < ?"), {cutoff});
        runSql(db, QStringLiteral("delete from report where rdate < ?"), {reportCutoff});
        transaction.commit();
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(315, "Purging plutotal table", error.message());
    }
}

} // namespace zendra::catalogue

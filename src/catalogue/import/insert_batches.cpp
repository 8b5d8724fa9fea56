// Held multi-row inserts; see insert_batches.h.
#include "catalogue/import/insert_batches.h"

#include "catalogue/dialect.h"
#include "catalogue/transient_retry.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace zendra::catalogue::import {

class InsertBatches::Batch final : public BoundStatement {
public:
    Batch(InsertBatches& owner, const QString& insertSql) : owner_(owner) {
        const qsizetype values = insertSql.indexOf(QLatin1String("VALUES"), 0, Qt::CaseInsensitive);
        if (values < 0)
            throw DatabaseError(QStringLiteral("not an insert with values: %1").arg(insertSql));
        head_ = insertSql.left(values + 6) + QLatin1Char(' ');
        tuple_ = insertSql.mid(values + 6).trimmed();
        columns_ = int(tuple_.count(QLatin1Char('?')));
        row_.resize(std::size_t(columns_));
        owner_.batches_.push_back(this);
    }
    ~Batch() override {
        auto& list = owner_.batches_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void bind(int position, qint64 value) override { at(position) = value; }
    void bind(int position, double value) override { at(position) = value; }
    void bind(int position, bool value) override { at(position) = value; }
    void bind(int position, const QString& value) override {
        at(position) = value.isNull() ? QStringLiteral("") : value;
    }
    void exec() override {
        held_.insert(held_.end(), row_.begin(), row_.end());
        tags_.push_back(owner_.tag_);
        if (int(tags_.size()) >= kBatchRows)
            flush();
    }

    void flush() {
        const int rows = int(tags_.size());
        if (rows == 0)
            return;
        run(QStringLiteral("SAVEPOINT zendra_insert_batch"));
        QSqlQuery& query = statementFor(rows);
        for (std::size_t i = 0; i < held_.size(); ++i)
            query.bindValue(int(i), held_[i]);
        if (query.exec()) {
            run(QStringLiteral("RELEASE SAVEPOINT zendra_insert_batch"));
        } else {
            const QString batchError = query.lastError().text();
            run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_insert_batch"));
            replayRowByRow(batchError);
        }
        held_.clear();
        tags_.clear();
    }

private:
    QVariant& at(int position) {
        if (position < 0 || position >= columns_)
            throw DatabaseError(QStringLiteral("bind position %1 out of range").arg(position));
        return row_[std::size_t(position)];
    }

    void run(const QString& sql) {
        QSqlQuery query(owner_.db_);
        if (!query.exec(sql))
            throw DatabaseError(query.lastError().text());
    }

    QSqlQuery& statementFor(int rows) {
        std::optional<QSqlQuery>& query = rows == kBatchRows ? full_ : partial_;
        int& prepared = rows == kBatchRows ? fullRows_ : partialRows_;
        if (!query || prepared != rows) {
            QString sql = head_;
            sql.reserve(head_.size() + rows * (tuple_.size() + 1));
            for (int r = 0; r < rows; ++r) {
                if (r > 0)
                    sql += QLatin1Char(',');
                sql += tuple_;
            }
            query.emplace(owner_.db_);
            query->setForwardOnly(true);
            if (!query->prepare(sql))
                throw DatabaseError(query->lastError().text());
            prepared = rows;
        }
        return *query;
    }

    // Finds the row the server refused; the step is rolled back by its owner.
    void replayRowByRow(const QString& batchError) {
        QSqlQuery& single = statementFor(1);
        for (std::size_t r = 0; r < tags_.size(); ++r) {
            for (int c = 0; c < columns_; ++c)
                single.bindValue(c, held_[r * std::size_t(columns_) + std::size_t(c)]);
            if (!single.exec()) {
                owner_.failedTag_ = tags_[r];
                noteFailedStatement(single);
                throw DatabaseError(single.lastError().text());
            }
        }
        // Every row went in on its own: the batch as a whole was too much for the
        // server, which says nothing against the rows.
        qWarning("import: a batch of %d rows was refused as a whole (%s); stored row by row",
                 int(tags_.size()), qPrintable(batchError));
    }

    InsertBatches& owner_;
    QString head_;
    QString tuple_;
    int columns_ = 0;
    std::vector<QVariant> row_;
    std::vector<QVariant> held_;
    std::vector<qint64> tags_;
    std::optional<QSqlQuery> full_;
    std::optional<QSqlQuery> partial_;
    int fullRows_ = 0;
    int partialRows_ = 0;
};

InsertBatches::InsertBatches(const QSqlDatabase& db)
    : db_(db), batching_(db.driverName() == QLatin1String("QPSQL")) {}

InsertBatches::~InsertBatches() = default;

std::unique_ptr<BoundStatement> InsertBatches::prepare(const QString& insertSql) {
    if (!batching_)
        return BoundStatement::prepare(db_, insertSql);
    return std::make_unique<Batch>(*this, insertSql);
}

void InsertBatches::flush() {
    failedTag_.reset();
    for (Batch* batch : batches_)
        batch->flush();
}

} // namespace zendra::catalogue::import

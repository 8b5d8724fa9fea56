// Held rows written as pieces; see held_rows.h.
#include "catalogue/held_rows.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zendra::catalogue {

HeldRows::HeldRows(const QSqlDatabase& db, OnRefusal onRefusal) : db_(db), onRefusal_(onRefusal) {}

HeldRows::~HeldRows() = default;

int HeldRows::addTarget(const QString& sql, int columns) {
    auto target = std::make_unique<Target>();
    target->statement = std::make_unique<ArrayStatement>(db_, sql);
    target->rows = ArrayColumns(columns);
    targets_.push_back(std::move(target));
    return int(targets_.size()) - 1;
}

void HeldRows::hold(int target, qint64 tag) {
    ArrayColumns& rows = targets_.at(std::size_t(target))->rows;
    order_.push_back({target, rows.rows(), tag});
    rows.endRow();
}

void HeldRows::run(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

void HeldRows::clear() {
    for (const auto& target : targets_)
        target->rows.clear();
    order_.clear();
}

std::vector<HeldRows::Refusal> HeldRows::flush() {
    failedTag_.reset();
    if (order_.empty())
        return {};
    std::vector<Refusal> refused;
    run(QStringLiteral("SAVEPOINT zendra_held_rows"));
    try {
        for (const auto& target : targets_) {
            if (!target->rows.empty())
                target->statement->exec(target->rows);
        }
        run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
    } catch (const DatabaseError&) {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_held_rows"));
        run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
        try {
            refused = replay();
        } catch (const DatabaseError&) {
            clear();
            throw;
        }
    }
    clear();
    return refused;
}

std::vector<HeldRows::Refusal> HeldRows::replay() {
    std::vector<Refusal> refused;
    for (const Held& held : order_) {
        Target& target = *targets_[std::size_t(held.target)];
        if (onRefusal_ == OnRefusal::StopAtFirst) {
            try {
                target.statement->execRow(target.rows, held.row);
            } catch (const DatabaseError&) {
                failedTag_ = held.tag;
                throw;
            }
            continue;
        }
        run(QStringLiteral("SAVEPOINT zendra_held_row"));
        try {
            target.statement->execRow(target.rows, held.row);
            run(QStringLiteral("RELEASE SAVEPOINT zendra_held_row"));
        } catch (const DatabaseError& error) {
            run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_held_row"));
            run(QStringLiteral("RELEASE SAVEPOINT zendra_held_row"));
            refused.push_back({held.tag, error.message()});
        }
    }
    return refused;
}

} // namespace zendra::catalogue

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

int HeldRows::addCopyTarget(const QString& table, const QStringList& columns,
                            std::vector<CopyRows::Source> sources, int bound) {
    auto target = std::make_unique<Target>();
    target->copy = std::make_unique<CopyRows>(db_, table, columns, std::move(sources));
    target->rows = ArrayColumns(bound);
    targets_.push_back(std::move(target));
    return int(targets_.size()) - 1;
}

void HeldRows::Target::exec() {
    if (copy)
        copy->exec();
    else if (!rows.empty())
        statement->exec(rows);
}

void HeldRows::Target::execRow(int row) {
    if (copy)
        copy->execRow(row);
    else
        statement->execRow(rows, row);
}

void HeldRows::hold(int target, qint64 tag) {
    Target& held = *targets_.at(std::size_t(target));
    if (held.copy) {
        order_.push_back({target, held.copy->rows(), tag});
        held.copy->append(held.rows);
        return;
    }
    order_.push_back({target, held.rows.rows(), tag});
    held.rows.endRow();
}

void HeldRows::run(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

void HeldRows::clear() {
    for (const auto& target : targets_) {
        target->rows.clear();
        if (target->copy)
            target->copy->clear();
    }
    order_.clear();
}

std::vector<HeldRows::Refusal> HeldRows::flush() {
    failedTag_.reset();
    if (order_.empty())
        return {};
    std::vector<Refusal> refused;
    run(QStringLiteral("SAVEPOINT zendra_held_rows"));
    try {
        for (const auto& target : targets_)
            target->exec();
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
                target.execRow(held.row);
            } catch (const DatabaseError&) {
                failedTag_ = held.tag;
                throw;
            }
            continue;
        }
        run(QStringLiteral("SAVEPOINT zendra_held_row"));
        try {
            target.execRow(held.row);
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

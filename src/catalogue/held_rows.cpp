// Held rows written as pieces; see held_rows.h.
#include "catalogue/held_rows.h"

#include "catalogue/transient_retry.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zendra::catalogue {

// A piece of COPY lines being written by a thread of its own: the rows of each
// target (indexed like the targets, empty for those without rows), the order
// they were held in, and what the server said.
struct HeldRows::Sent {
    // The connection of the first target that has COPY lines in this piece. write() sends every
    // target's lines on it.
    PGconn* connection = nullptr;
    std::vector<const CopyRows*> copies;
    std::vector<CopyRows::Lines> lines;
    std::vector<Held> order;
    CopyRows::Outcome outcome;

    // Runs on the writer thread. It sends each target's lines in target order, passing over
    // targets without lines, and stops at the first outcome that carries a message, so `outcome`
    // holds the refusal or the last accepted send. When nothing is sent, `outcome` keeps its
    // default.
    void write() {
        for (std::size_t t = 0; t < copies.size(); ++t) {
            if (!copies[t] || lines[t].rows() == 0)
                continue;
            outcome = copies[t]->send(connection, lines[t]);
            if (!outcome.message.isEmpty())
                return;
        }
    }
};

HeldRows::HeldRows(const QSqlDatabase& db, OnRefusal onRefusal) : db_(db), onRefusal_(onRefusal) {}

HeldRows::~HeldRows() {
    // Waits for a background piece first, so the thread never writes into a Sent that is being
    // destroyed.
    settle();
}

int HeldRows::addTarget(const QString& sql, int columns) {
    auto target = std::make_unique<Target>();
    target->statement = std::make_unique<ArrayStatement>(db_, sql);
    target->rows = ArrayColumns(columns);
    targets_.push_back(std::move(target));
    // Target numbers are positions in targets_, counting from 0 in the order targets were added.
    // row(), set() and hold() take these numbers, and flush() runs targets in this order.
    return int(targets_.size()) - 1;
}

int HeldRows::addCopyTarget(const QString& table, const QStringList& columns,
                            std::vector<CopyRows::Source> sources, int bound) {
    auto target = std::make_unique<Target>();
    // A copy target has no statement, so exec() and execRow() always take its copy branch.
    target->copy = std::make_unique<CopyRows>(db_, table, columns, std::move(sources), bound);
    targets_.push_back(std::move(target));
    return int(targets_.size()) - 1;
}

void HeldRows::Target::exec() {
    // A statement target without held rows runs nothing. A copy target is always handed to its
    // CopyRows.
    if (copy)
        copy->exec();
    else if (!rows.empty())
        statement->exec(rows);
}

// `row` is the index the row was given by hold(), as recorded in Held.
void HeldRows::Target::execRow(int row) {
    if (copy)
        copy->execRow(row);
    else
        statement->execRow(rows, row);
}

void HeldRows::set(int target, int column, const ArrayValue& value) {
    // at() throws std::out_of_range for a target number that was never returned.
    Target& held = *targets_.at(std::size_t(target));
    if (held.copy)
        held.copy->set(column, value);
    else
        held.rows.set(column, value);
}

void HeldRows::hold(int target, qint64 tag) {
    Target& held = *targets_.at(std::size_t(target));
    if (held.copy) {
        // The row count is read before append(), so the held row's number is the index it gets:
        // the first row held on a target is row 0.
        order_.push_back({target, held.copy->rows(), tag});
        held.copy->append();
        return;
    }
    order_.push_back({target, held.rows.rows(), tag});
    // endRow() closes the row being built, and the next set() calls fill a new one.
    held.rows.endRow();
}

// Used for the savepoint statements; a refused one throws DatabaseError like any held statement.
void HeldRows::run(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql))
        throw DatabaseError(query.lastError().text());
}

void HeldRows::clear() {
    for (const auto& target : targets_) {
        // A copy target's `rows` only has the values being set, so clearing them also drops a
        // half-built row.
        target->rows.clear();
        if (target->copy)
            target->copy->clear();
    }
    order_.clear();
}

// True also when there are no targets. Copy targets never make it false, whatever they hold.
bool HeldRows::onlyCopies() const {
    for (const auto& target : targets_) {
        if (!target->copy && !target->rows.empty())
            return false;
    }
    return true;
}

void HeldRows::send() {
    failedTag_.reset();
    // A piece sent before is settled first, and its refusal is thrown from here.
    waitForSent();
    if (order_.empty())
        return;
    // The background path needs StopAtFirst and no held statement rows. Anything else is written
    // at once by flush().
    if (onRefusal_ != OnRefusal::StopAtFirst || !onlyCopies()) {
        flush();
        return;
    }
    // The savepoint is opened here, on the owner's thread, before the connection is handed over.
    // waitForSent() later releases it or rolls back to it.
    run(QStringLiteral("SAVEPOINT zendra_held_rows"));
    auto sent = std::make_unique<Sent>();
    for (const auto& target : targets_) {
        const bool rows = target->copy && target->copy->rows() > 0;
        if (rows && !sent->connection)
            sent->connection = target->copy->handle();
        sent->copies.push_back(rows ? target->copy.get() : nullptr);
        // take() moves each target's lines into the piece, so the target can fill new lines while
        // the old ones are sent. `lines` stays indexed like targets_.
        sent->lines.push_back(rows ? target->copy->take() : CopyRows::Lines());
    }
    sent->order = std::move(order_);
    // A moved-from vector is in an unspecified state; clear() makes order_ empty for the next
    // piece.
    order_.clear();
    sent_ = std::move(sent);
    Sent* piece = sent_.get();
    // The lambda keeps a raw pointer. sent_ owns the piece and is reset only after writer_.wait().
    writer_.start([piece] { piece->write(); });
}

void HeldRows::waitForSent() {
    if (!sent_)
        return;
    writer_.wait();
    // Ownership is taken here, so the piece is freed on every way out, including the throws below.
    const std::unique_ptr<Sent> sent = std::move(sent_);
    if (writer_.failure())
        std::rethrow_exception(writer_.failure()); // no refusal: out of memory
    // recycle() gives each target its sent line buffers back for reuse.
    const auto recycle = [&] {
        for (std::size_t t = 0; t < sent->copies.size(); ++t) {
            if (sent->copies[t])
                targets_[t]->copy->recycle(std::move(sent->lines[t]));
        }
    };
    if (sent->outcome.message.isEmpty()) {
        run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
        recycle();
        return;
    }
    // The server's message and state are recorded like a failed statement of this connection
    // before the rollback.
    noteFailedStatement(db_, QSqlError(QString(), sent->outcome.message, QSqlError::StatementError,
                                       sent->outcome.state));
    run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_held_rows"));
    run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
    // As for a piece written here: row by row, so the refusal names its row.
    for (const Held& held : sent->order) {
        const std::size_t t = std::size_t(held.target);
        try {
            // Replay reads the lines kept in the piece, not the targets' new ones. If no row is
            // refused now, nothing is thrown.
            targets_[t]->copy->execRow(sent->lines[t], held.row);
        } catch (const DatabaseError&) {
            failedTag_ = held.tag;
            // The rows held since send() are dropped as well, because the step is failing.
            clear();
            throw;
        }
    }
    recycle();
}

void HeldRows::settle() noexcept {
    // Unlike waitForSent(), this runs no savepoint statement and rethrows nothing. It suits a
    // transaction that is rolled back anyway.
    writer_.wait();
    sent_.reset();
}

std::vector<HeldRows::Refusal> HeldRows::flush() {
    failedTag_.reset();
    waitForSent();
    if (order_.empty())
        return {};
    std::vector<Refusal> refused;
    run(QStringLiteral("SAVEPOINT zendra_held_rows"));
    // All targets run in one savepoint. Statement targets run before copy targets only when they
    // were added first.
    try {
        for (const auto& target : targets_)
            target->exec();
        run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
    } catch (const DatabaseError&) {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_held_rows"));
        run(QStringLiteral("RELEASE SAVEPOINT zendra_held_rows"));
        // Replay starts after the rollback, so every row is written again once, in the order it
        // was held.
        try {
            refused = replay();
        } catch (const DatabaseError&) {
            // With StopAtFirst, replay() rethrows the first refusal. Held rows are dropped either
            // way before leaving.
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
        // StopAtFirst uses no savepoint per row: the first refusal ends the replay and the caller
        // rolls the step back.
        if (onRefusal_ == OnRefusal::StopAtFirst) {
            try {
                target.execRow(held.row);
            } catch (const DatabaseError&) {
                failedTag_ = held.tag;
                throw;
            }
            continue;
        }
        // KeepOthers: each row gets a savepoint of its own, so a refused row is undone alone and
        // the rows written before it stay.
        run(QStringLiteral("SAVEPOINT zendra_held_row"));
        try {
            target.execRow(held.row);
            run(QStringLiteral("RELEASE SAVEPOINT zendra_held_row"));
        } catch (const DatabaseError& error) {
            run(QStringLiteral("ROLLBACK TO SAVEPOINT zendra_held_row"));
            run(QStringLiteral("RELEASE SAVEPOINT zendra_held_row"));
            // The refusal carries the caller's tag, which lets the caller map it back to its line.
            refused.push_back({held.tag, error.message()});
        }
    }
    return refused;
}

} // namespace zendra::catalogue

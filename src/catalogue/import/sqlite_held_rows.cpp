// Held rows written as multi-row inserts on SQLite; see sqlite_held_rows.h.
#include "catalogue/import/sqlite_held_rows.h"

#include "catalogue/dialect.h"
#include "catalogue/import/bound_statement.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace zendra::catalogue::import {
namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Wraps the statement so that sqlite3_finalize runs when it goes out of scope; a prepare error
// throws with the engine's message.
Statement prepare(sqlite3* db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    return Statement(statement, &sqlite3_finalize);
}

// Resets the statement on both paths so it can be bound and run again; the message is read before
// the reset so that it is the step's own.
void step(sqlite3* db, sqlite3_stmt* statement) {
    const int result = sqlite3_step(statement);
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(statement);
        throw DatabaseError(message);
    }
    sqlite3_reset(statement);
}

// A value of a row: texts are UTF-8 bytes in their rows' text buffer.
struct Cell {
    enum class Kind : std::uint8_t { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint32 size = 0; // of a text
    // Only the member that matches kind is meaningful: for Text, offset locates the bytes in a
    // Rows text buffer once the row is held, and size counts them.
    union {
        qint64 integer = 0;
        double real;
        qsizetype offset; // of a text
    };
};

} // namespace

// Held rows of one target, row after row, with their texts one after another.
struct SqliteHeldRows::Rows {
    // Cells are stored row after row, columns per row, so cell c of row r is at r·columns + c.
    std::vector<Cell> cells;
    QByteArray texts;
    int count = 0;

    void clear() {
        cells.clear();
        texts.resize(0); // keeps the capacity for the next rows
        count = 0;
    }
};

struct SqliteHeldRows::Target {
    Statement one{nullptr, &sqlite3_finalize};
    Statement many{nullptr, &sqlite3_finalize};
    int columns = 0;
    // Holds the row being built: its cells plus each text column's UTF-8 bytes, which hold()
    // copies into rows.
    std::vector<Cell> current;
    std::vector<QByteArray> currentTexts;
    Rows rows;
    Rows spare; // the buffers of a piece written before

    Cell& cell(int position) {
        if (position < 0 || position >= columns)
            throw DatabaseError(QStringLiteral("bind position %1 out of range").arg(position));
        return current[std::size_t(position)];
    }
    // Binds a held row to the parameters from `first` on (counted from 1). The
    // texts are bound in place: every parameter is bound again before the
    // statement runs again.
    void bindRow(const Rows& held, sqlite3_stmt* statement, int first, int row) const {
        for (int c = 0; c < columns; ++c) {
            const Cell& value =
                held.cells[std::size_t(row) * std::size_t(columns) + std::size_t(c)];
            const int at = first + c;
            switch (value.kind) {
            case Cell::Kind::Null:
                sqlite3_bind_null(statement, at);
                break;
            case Cell::Kind::Integer:
                sqlite3_bind_int64(statement, at, value.integer);
                break;
            case Cell::Kind::Real:
                sqlite3_bind_double(statement, at, value.real);
                break;
            case Cell::Kind::Text:
                sqlite3_bind_text(statement, at, held.texts.constData() + value.offset, value.size,
                                  SQLITE_STATIC);
                break;
            }
        }
    }
    // Writes the held rows: whole pieces with the multi-row statement, the rest
    // one by one. Throws DatabaseError.
    void write(sqlite3* db, const Rows& held) const {
        int row = 0;
        // With 150 held rows, two multi-row statements write rows 0 to 127 and the remaining 22 go
        // one by one.
        for (; held.count - row >= kRows; row += kRows) {
            for (int r = 0; r < kRows; ++r)
                bindRow(held, many.get(), 1 + r * columns, row + r);
            step(db, many.get());
        }
        for (; row < held.count; ++row) {
            bindRow(held, one.get(), 1, row);
            step(db, one.get());
        }
    }
};

// A piece being written by a thread of its own: each target's rows and the
// order they were held in.
struct SqliteHeldRows::Sent {
    std::vector<Rows> rows;
    std::vector<Held> order;
};

SqliteHeldRows::SqliteHeldRows(sqlite3* db) : db_(db) {}

SqliteHeldRows::~SqliteHeldRows() {
    settle();
}

int SqliteHeldRows::addTarget(const QString& head, const QString& values) {
    auto target = std::make_unique<Target>();
    target->one = prepare(db_, head + QStringLiteral("VALUES ") + values);
    // The piece's savepoint undoes a refused statement, so it needs no statement
    // journal of its own: without OR FAIL the engine would copy every page an
    // insert of many rows touches before changing it.
    QString many = head;
    if (many.startsWith(QLatin1String("INSERT INTO "), Qt::CaseInsensitive))
        many.replace(0, 6, QStringLiteral("INSERT OR FAIL"));
    many += QStringLiteral("VALUES ") + values;
    for (int i = 1; i < kRows; ++i)
        many += QLatin1Char(',') + values;
    target->many = prepare(db_, many);
    // columns comes from the single-row statement, and many repeats the same values kRows times,
    // so many has kRows·columns parameters.
    target->columns = sqlite3_bind_parameter_count(target->one.get());
    target->current.resize(std::size_t(target->columns));
    target->currentTexts.resize(std::size_t(target->columns));
    targets_.push_back(std::move(target));
    return int(targets_.size()) - 1;
}

void SqliteHeldRows::set(int target, int position, qint64 value) {
    Cell& cell = targets_.at(std::size_t(target))->cell(position);
    cell.kind = Cell::Kind::Integer;
    cell.integer = value;
}

void SqliteHeldRows::set(int target, int position, double value) {
    Cell& cell = targets_.at(std::size_t(target))->cell(position);
    cell.kind = Cell::Kind::Real;
    cell.real = value;
}

void SqliteHeldRows::set(int target, int position, const QString& value) {
    Target& held = *targets_.at(std::size_t(target));
    Cell& cell = held.cell(position);
    QByteArray& text = held.currentTexts[std::size_t(position)];
    // Encodes the text into the column's own buffer; the offset is set only in hold(), when the
    // bytes are copied into the held rows.
    encodeUtf8(value, text);
    if (text.size() > std::numeric_limits<qint32>::max())
        throw DatabaseError(QStringLiteral("text too long to store"));
    cell.kind = Cell::Kind::Text;
    cell.size = qint32(text.size());
}

void SqliteHeldRows::hold(int target, qint64 tag) {
    Target& held = *targets_.at(std::size_t(target));
    Rows& rows = held.rows;
    // Sums the row's text bytes first so the buffer grows once: texts of 3 and 5 bytes added to a
    // 10-byte buffer make it 18 bytes, at offsets 10 and 13.
    qsizetype textSize = 0;
    for (const Cell& cell : held.current) {
        if (cell.kind == Cell::Kind::Text)
            textSize += cell.size;
    }
    qsizetype offset = rows.texts.size();
    rows.texts.resize(offset + textSize);
    char* texts = rows.texts.data();
    const std::size_t first = rows.cells.size();
    rows.cells.insert(rows.cells.end(), held.current.begin(), held.current.end());
    for (int c = 0; c < held.columns; ++c) {
        Cell& cell = rows.cells[first + std::size_t(c)];
        if (cell.kind != Cell::Kind::Text)
            continue;
        std::memcpy(texts + offset, held.currentTexts[std::size_t(c)].constData(),
                    std::size_t(cell.size));
        cell.offset = offset;
        offset += cell.size;
    }
    // order_ keeps each held row's target, row and tag, so a refused piece can be replayed across
    // all targets in the order the rows were held.
    order_.push_back({target, rows.count++, tag});
}

bool SqliteHeldRows::full() const {
    bool holding = false;
    bool partial = false;
    for (const auto& target : targets_) {
        // With kPieceRows at 1024, a target at 2048 rows makes this true at once. Targets at 1500
        // and 0 rows are full, but 1500 and 300 are not, because 300 is a partial piece.
        if (target->rows.count >= 2 * kPieceRows)
            return true;
        holding = holding || target->rows.count > 0;
        partial = partial || (target->rows.count > 0 && target->rows.count < kPieceRows);
    }
    return holding && !partial;
}

void SqliteHeldRows::run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)));
}

void SqliteHeldRows::send() {
    failedTag_.reset();
    // Settling the previous piece comes first and may throw its refusal, with failedTag set,
    // before anything new is sent.
    waitForSent();
    if (order_.empty())
        return;
    // The savepoint is opened on the owner thread before the writer starts, and waitForSent later
    // releases it or rolls back to it.
    run("SAVEPOINT zendra_held_rows");
    auto sent = std::make_unique<Sent>();
    for (const auto& target : targets_) {
        // Each target's rows move into the piece, and its spare buffers become the new empty rows;
        // the piece's buffers return as spares when it is settled.
        sent->rows.push_back(std::move(target->rows));
        target->rows = std::move(target->spare);
        target->rows.clear();
    }
    sent->order = std::move(order_);
    order_.clear();
    sent_ = std::move(sent);
    // The writer gets a raw pointer while sent_ keeps ownership until waitForSent takes the piece
    // after the thread has finished.
    Sent* piece = sent_.get();
    writer_.start([this, piece] {
        for (std::size_t t = 0; t < piece->rows.size(); ++t)
            targets_[t]->write(db_, piece->rows[t]);
    });
}

void SqliteHeldRows::waitForSent() {
    if (!sent_)
        return;
    writer_.wait();
    const std::unique_ptr<Sent> sent = std::move(sent_);
    const auto recycle = [&] {
        for (std::size_t t = 0; t < targets_.size(); ++t)
            targets_[t]->spare = std::move(sent->rows[t]);
    };
    if (!writer_.failure()) {
        run("RELEASE SAVEPOINT zendra_held_rows");
        recycle();
        return;
    }
    try {
        // The rethrow only sorts the failure by type: a DatabaseError goes on to the replay, and
        // any other exception leaves this function here.
        std::rethrow_exception(writer_.failure());
    } catch (const DatabaseError&) {
        // Refused: found again row by row below.
    }
    rollBackAndReplay(sent->rows, sent->order);
    recycle();
}

void SqliteHeldRows::rollBackAndReplay(const std::vector<Rows>& rows,
                                       const std::vector<Held>& order) {
    try {
        // ROLLBACK TO keeps the savepoint open, so it is released next; the replay then runs in
        // the caller's transaction without a savepoint.
        run("ROLLBACK TO SAVEPOINT zendra_held_rows");
        run("RELEASE SAVEPOINT zendra_held_rows");
        for (const Held& held : order) {
            Target& target = *targets_[std::size_t(held.target)];
            target.bindRow(rows[std::size_t(held.target)], target.one.get(), 1, held.row);
            try {
                step(db_, target.one.get());
            } catch (const DatabaseError&) {
                // Replaying in the held order makes the first refused row the one blamed; rows
                // replayed before it stay written.
                failedTag_ = held.tag;
                throw;
            }
        }
    } catch (const DatabaseError&) {
        // Any failure, including one in the rollback itself, drops every held row before the error
        // goes on.
        clear();
        throw;
    }
}

void SqliteHeldRows::wait() {
    failedTag_.reset();
    waitForSent();
}

void SqliteHeldRows::settle() noexcept {
    // Waits for the writer and drops the piece without releasing or rolling back its savepoint.
    writer_.wait();
    sent_.reset();
}

void SqliteHeldRows::flush() {
    failedTag_.reset();
    waitForSent();
    if (order_.empty())
        return;
    run("SAVEPOINT zendra_held_rows");
    try {
        // Unlike send(), this writes on the owner thread; on a refusal the rows are moved out of
        // the targets for the replay.
        for (const auto& target : targets_)
            target->write(db_, target->rows);
        run("RELEASE SAVEPOINT zendra_held_rows");
    } catch (const DatabaseError&) {
        std::vector<Rows> rows;
        for (const auto& target : targets_)
            rows.push_back(std::move(target->rows));
        rollBackAndReplay(rows, order_);
    }
    // Reached only after a write or replay that succeeded, since a replay that throws has already
    // cleared.
    clear();
}

void SqliteHeldRows::clear() {
    for (const auto& target : targets_)
        target->rows.clear();
    order_.clear();
}

} // namespace zendra::catalogue::import

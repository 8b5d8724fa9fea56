// Held inserts; see insert_batches.h.
#include "catalogue/import/insert_batches.h"

#include "catalogue/held_rows.h"
#include "catalogue/import/sqlite_held_rows.h"
#include "catalogue/sqlite_handle.h"

namespace zendra::catalogue::import {
namespace {

// The items of a parenthesised list, split at the commas outside quotes and
// inner parentheses.
QStringList listItems(QStringView list) {
    // Tracks single-quote state and parenthesis depth; e.g. "a, f(b, c), 'x,y'" gives "a", "f(b,
    // c)" and "'x,y'". A doubled quote inside a string toggles twice and leaves the state as it
    // was.
    QStringList items;
    int depth = 0;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')'))
            --depth;
        else if (!quoted && depth == 0 && c == QLatin1Char(',')) {
            items << list.mid(from, i - from).trimmed().toString();
            from = i + 1;
        }
    }
    // The text after the last comma is always appended, so n top-level commas give n+1 items and
    // an empty list gives one empty item.
    items << list.mid(from).trimmed().toString();
    return items;
}

// The text between the parentheses that open at or after `from`.
QStringView parenthesised(QStringView text, qsizetype from, qsizetype* end) {
    // If no '(' follows from, open is -1, the loop never runs and the call throws; text whose
    // parentheses never balance throws as well.
    const qsizetype open = text.indexOf(QLatin1Char('('), from);
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; open >= 0 && i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('('))
            ++depth;
        else if (!quoted && c == QLatin1Char(')') && --depth == 0) {
            *end = i + 1;
            // Returns the inner text without its outer parentheses and sets *end just past the
            // closing one; e.g. "t (a, b) VALUES" searched from 0 gives "a, b" and end 8.
            return text.mid(open + 1, i - open - 1);
        }
    }
    throw DatabaseError(QStringLiteral("not an insert with values: %1").arg(text));
}

} // namespace

// A statement whose bound rows are held as arrays in one target of the owner's
// held rows; the subclasses turn their SQL into that target.
class InsertBatches::HeldBatch : public BoundStatement {
public:
    void bind(int position, qint64 value) override { set(position, value); }
    void bind(int position, double value) override { set(position, value); }
    void bind(int position, bool value) override { set(position, value); }
    // A null QString is held as an empty string rather than a null value.
    void bind(int position, const QString& value) override {
        set(position, value.isNull() ? QStringLiteral("") : value);
    }
    // Runs no SQL: the current row is held under the owner's tag in this target, and held() sends
    // a piece once enough rows have gathered.
    void exec() override {
        owner_.rows_->hold(target_, owner_.tag_);
        owner_.held();
    }

protected:
    explicit HeldBatch(InsertBatches& owner) : owner_(owner) {}
    void set(int position, const ArrayValue& value) { owner_.rows_->set(target_, position, value); }

    InsertBatches& owner_;
    // Index of this statement's target in the owner's held rows, set by the subclass constructor
    // from addTarget or addCopyTarget.
    int target_ = 0;
};

// One insert statement's rows, held as COPY lines where the connection can COPY
// and every value is a plain one (copy_rows.h), else as arrays: "INSERT INTO t
// (a, b, c) VALUES (?, 1, ?)" becomes "INSERT INTO t (a, b, c) SELECT u.c0, 1,
// u.c1 FROM unnest(?::bigint[], ?::text[]) AS u(c0, c1)".
class InsertBatches::Batch final : public HeldBatch {
public:
    // The table is the text between "INSERT INTO " and the first '('; e.g. "INSERT INTO t (a, b,
    // c) VALUES (?, 1, ?)" gives table t, columns a, b, c and expressions ?, 1, ?, of which a and
    // c are bound columns whose element types are looked up.
    Batch(InsertBatches& owner, const QString& insertSql) : HeldBatch(owner) {
        static const QLatin1StringView into("INSERT INTO ");
        if (!insertSql.startsWith(into, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("not an insert with values: %1").arg(insertSql));
        const qsizetype tableEnd = insertSql.indexOf(QLatin1Char('('), into.size());
        const QString table = insertSql.mid(into.size(), tableEnd - into.size()).trimmed();
        qsizetype end = 0;
        const QStringList columns = listItems(parenthesised(insertSql, tableEnd, &end));
        const qsizetype values =
            insertSql.indexOf(QLatin1String("VALUES"), end, Qt::CaseInsensitive);
        if (values < 0)
            throw DatabaseError(QStringLiteral("not an insert with values: %1").arg(insertSql));
        QStringList expressions = listItems(parenthesised(insertSql, values, &end));
        // A count mismatch throws rather than pairing columns with the wrong expressions.
        if (expressions.size() != columns.size())
            throw DatabaseError(QStringLiteral("columns and values differ: %1").arg(insertSql));
        QStringList arrayColumns;
        for (qsizetype i = 0; i < expressions.size(); ++i) {
            if (expressions[i] == QLatin1String("?"))
                arrayColumns << columns[i];
        }
        const std::vector<QString> types = arrayElementTypes(table, arrayColumns);
        // When COPY lines can hold this statement, the unnest rewrite is not built.
        if (copyTarget(table, columns, expressions, types))
            return;
        int bound = 0;
        // Placeholders are renamed in order of appearance, so the k-th '?' reads u.ck, the array
        // of the k-th looked-up type; in the example a becomes u.c0 and c becomes u.c1.
        for (QString& expression : expressions) {
            if (expression == QLatin1String("?"))
                expression = QStringLiteral("u.c%1").arg(bound++);
        }
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                                .arg(table, columns.join(QStringLiteral(", ")),
                                     expressions.join(QStringLiteral(", ")), unnestSource(types));
        // The target is told how many arrays it binds, one for each placeholder.
        target_ = owner_.rows_->addTarget(sql, int(types.size()));
    }

private:
    bool copyTarget(const QString& table, const QStringList& columns,
                    const QStringList& expressions, const std::vector<QString>& types) {
        // Arrays are used instead when the connection cannot COPY or any bound column has a type
        // other than bigint, float8, boolean or text.
        if (!CopyRows::available(owner_.db_))
            return false;
        for (const QString& type : types) {
            if (type != QLatin1String("bigint") && type != QLatin1String("float8") &&
                type != QLatin1String("boolean") && type != QLatin1String("text"))
                return false;
        }
        std::vector<CopyRows::Source> sources;
        int bound = 0;
        for (const QString& expression : expressions) {
            if (expression == QLatin1String("?")) {
                // A bound value takes the next bound index; a constant carries its text with index
                // -1, and an expression that CopyRows cannot turn into constant text sends the
                // statement back to arrays.
                sources.push_back({bound++, {}});
                continue;
            }
            std::optional<QByteArray> constant = CopyRows::constantText(expression);
            if (!constant)
                return false;
            sources.push_back({-1, std::move(*constant)});
        }
        // bound now equals the number of '?' placeholders, e.g. 2 in the example above.
        target_ = owner_.rows_->addCopyTarget(table, columns, std::move(sources), bound);
        return true;
    }
};

// One update statement's rows, held as arrays: "UPDATE t SET a = ?, b = ? WHERE k
// = ?" becomes "UPDATE t SET a = u.c0, b = u.c1 FROM unnest(...) AS u(c0, c1, c2)
// WHERE t.k = u.c2".
class InsertBatches::UpdateBatch final : public HeldBatch {
public:
    UpdateBatch(InsertBatches& owner, const QString& table, const QStringList& columns,
                const QString& key)
        : HeldBatch(owner) {
        // The key is appended after the columns, so its array is u.cN with N the number of
        // columns: columns a and b with key k give "WHERE t.k = u.c2".
        const std::vector<QString> types = arrayElementTypes(table, QStringList(columns) << key);
        QStringList sets;
        for (qsizetype i = 0; i < columns.size(); ++i)
            sets << QStringLiteral("%1 = u.c%2").arg(columns[i]).arg(i);
        // %1 appears twice, so the table name both opens the UPDATE and qualifies the key column
        // in the WHERE clause.
        target_ = owner_.rows_->addTarget(
            QStringLiteral("UPDATE %1 SET %2 FROM %3 WHERE %1.%4 = u.c%5")
                .arg(table, sets.join(QStringLiteral(", ")), unnestSource(types), key)
                .arg(columns.size()),
            int(types.size()));
    }
};

// One insert statement's rows held on SQLite and written as multi-row inserts.
class InsertBatches::SqliteBatch final : public BoundStatement {
public:
    // The text up to VALUES becomes the statement's head and the parenthesised values, with their
    // parentheses restored, the tuple held for each row.
    SqliteBatch(InsertBatches& owner, const QString& insertSql) : owner_(owner) {
        const qsizetype columnsAt = insertSql.indexOf(QLatin1Char('('));
        qsizetype end = 0;
        parenthesised(insertSql, columnsAt, &end);
        const qsizetype valuesAt =
            insertSql.indexOf(QLatin1String("VALUES"), end, Qt::CaseInsensitive);
        if (columnsAt < 0 || valuesAt < 0)
            throw DatabaseError(QStringLiteral("not an insert with values: %1").arg(insertSql));
        const QStringView values = parenthesised(insertSql, valuesAt, &end);
        target_ = owner_.sqliteRows_->addTarget(insertSql.left(valuesAt), QStringLiteral("(") +
                                                                              values.toString() +
                                                                              QStringLiteral(")"));
    }
    void bind(int position, qint64 value) override {
        owner_.sqliteRows_->set(target_, position, value);
    }
    void bind(int position, double value) override {
        owner_.sqliteRows_->set(target_, position, value);
    }
    // SQLite receives booleans as the integers 1 and 0.
    void bind(int position, bool value) override {
        owner_.sqliteRows_->set(target_, position, qint64(value ? 1 : 0));
    }
    void bind(int position, const QString& value) override {
        owner_.sqliteRows_->set(target_, position, value);
    }
    void exec() override {
        owner_.sqliteRows_->hold(target_, owner_.tag_);
        // Once the holder is full the held rows go out as one piece, counted in piece_.
        if (owner_.sqliteRows_->full()) {
            ++owner_.piece_;
            owner_.sqliteRows_->send();
        }
    }

private:
    InsertBatches& owner_;
    int target_ = 0;
};

// A statement run at once on SQLite, after the piece being written in the
// background, if any, has settled: the connection is the writer's until then.
class InsertBatches::AfterSent final : public BoundStatement {
public:
    AfterSent(InsertBatches& owner, std::unique_ptr<BoundStatement> statement)
        : owner_(owner), statement_(std::move(statement)) {}
    void bind(int position, qint64 value) override { statement_->bind(position, value); }
    void bind(int position, double value) override { statement_->bind(position, value); }
    void bind(int position, bool value) override { statement_->bind(position, value); }
    void bind(int position, const QString& value) override { statement_->bind(position, value); }
    void exec() override {
        owner_.sqliteRows_->wait();
        statement_->exec();
    }

private:
    InsertBatches& owner_;
    std::unique_ptr<BoundStatement> statement_;
};

// The QPSQL driver gets array or COPY holding, a connection with a SQLite handle gets SQLite
// holding, and any other driver neither, so prepare falls back to plain prepared statements.
InsertBatches::InsertBatches(const QSqlDatabase& db) : db_(db) {
    if (db.driverName() == QLatin1String("QPSQL"))
        rows_ = std::make_unique<HeldRows>(db, HeldRows::OnRefusal::StopAtFirst);
    else if (sqlite3* handle = sqliteHandle(db))
        sqliteRows_ = std::make_unique<SqliteHeldRows>(handle);
}

InsertBatches::~InsertBatches() = default;

// Waits on whichever holder exists, so afterwards no background write is using the connection.
void InsertBatches::wait() {
    if (rows_)
        rows_->wait();
    if (sqliteRows_)
        sqliteRows_->wait();
}

std::unique_ptr<BoundStatement> InsertBatches::prepare(const QString& insertSql) {
    wait(); // preparing talks to the connection
    if (sqliteRows_)
        return std::make_unique<SqliteBatch>(*this, insertSql);
    // Without any holder the statement is prepared and run directly on the connection.
    if (!rows_)
        return BoundStatement::prepare(db_, insertSql);
    return std::make_unique<Batch>(*this, insertSql);
}

std::unique_ptr<BoundStatement>
InsertBatches::prepareUpdate(const QString& table, const QStringList& columns, const QString& key) {
    wait(); // preparing talks to the connection
    // Without PostgreSQL holding, a plain "UPDATE t SET a = ?, b = ? WHERE k = ?" is prepared; on
    // SQLite it is wrapped so it waits for the background writer first.
    if (!rows_) {
        QStringList sets;
        for (const QString& column : columns)
            sets << column + QStringLiteral(" = ?");
        auto statement =
            BoundStatement::prepare(db_, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                             .arg(table, sets.join(QStringLiteral(", ")), key));
        if (!sqliteRows_)
            return statement;
        return std::make_unique<AfterSent>(*this, std::move(statement));
    }
    return std::make_unique<UpdateBatch>(*this, table, columns, key);
}

// Called only by HeldBatch, which exists only when rows_ is set; nothing is sent until kBatchRows
// rows are held.
void InsertBatches::held() {
    if (rows_->heldRows() < kBatchRows)
        return;
    ++piece_;
    rows_->send();
}

void InsertBatches::flush() {
    // piece_ advances on every flush, whichever holder is in use.
    ++piece_;
    if (rows_)
        rows_->flush();
    if (sqliteRows_)
        sqliteRows_->flush();
}

// Being noexcept, it can run during stack unwinding without throwing.
void InsertBatches::settle() noexcept {
    if (rows_)
        rows_->settle();
    if (sqliteRows_)
        sqliteRows_->settle();
}

// Asks whichever holder exists; with neither, no tag is reported.
std::optional<qint64> InsertBatches::failedTag() const {
    if (sqliteRows_)
        return sqliteRows_->failedTag();
    return rows_ ? rows_->failedTag() : std::nullopt;
}

} // namespace zendra::catalogue::import

// Positional prepared statements for the store steps; see bound_statement.h.
#include "catalogue/import/bound_statement.h"

#include "catalogue/dialect.h"
#include "catalogue/sqlite_handle.h"
#include "catalogue/transient_retry.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <vector>

namespace zendra::catalogue::import {
namespace {

class QueryStatement : public BoundStatement {
public:
    QueryStatement(const QSqlDatabase& db, const QString& sql) : query_(db) {
        // Forward-only, because the statement is only run and never read back.
        query_.setForwardOnly(true);
        if (!query_.prepare(sql)) {
            noteFailedStatement(query_);
            // The failure is noted before the throw, while lastError() still describes the
            // prepare.
            throw DatabaseError(query_.lastError().text());
        }
    }
    void bind(int position, qint64 value) override { query_.bindValue(position, value); }
    void bind(int position, double value) override { query_.bindValue(position, value); }
    void bind(int position, bool value) override { query_.bindValue(position, value); }
    void bind(int position, const QString& value) override {
        // A null QString is bound as an empty text, as the interface requires.
        query_.bindValue(position, value.isNull() ? QStringLiteral("") : value);
    }
    void exec() override {
        if (!query_.exec()) {
            noteFailedStatement(query_);
            throw DatabaseError(query_.lastError().text());
        }
    }

private:
    QSqlQuery query_;
};

class SqliteStatement : public BoundStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql) : db_(db) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &statement_, nullptr) !=
            SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)));
        // One text buffer per parameter, so each bound text keeps its own memory until that
        // position is bound again.
        texts_.resize(std::size_t(sqlite3_bind_parameter_count(statement_)));
    }
    ~SqliteStatement() override { sqlite3_finalize(statement_); }
    // The object owns statement_ and finalizes it, so copies would finalize it twice.
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bind(int position, qint64 value) override {
        // SQLite numbers parameters from 1, while this interface counts from 0.
        check(sqlite3_bind_int64(statement_, position + 1, value));
    }
    void bind(int position, double value) override {
        check(sqlite3_bind_double(statement_, position + 1, value));
    }
    void bind(int position, bool value) override {
        check(sqlite3_bind_int64(statement_, position + 1, value ? 1 : 0));
    }
    // Texts are bound as UTF-8 from a buffer per position that lives until the
    // position is bound again: the database stores UTF-8, so SQLite neither
    // copies nor converts them, and the buffers are reused row after row.
    void bind(int position, const QString& value) override {
        // The check guards the buffer index, which SQLite's own binding would not.
        if (position < 0 || std::size_t(position) >= texts_.size())
            throw DatabaseError(QStringLiteral("bind position %1 out of range").arg(position));
        QByteArray& buffer = texts_[std::size_t(position)];
        // encodeUtf8 may give the buffer new memory, which is why the text is bound again every
        // time.
        encodeUtf8(value, buffer);
        // With SQLITE_STATIC, SQLite reads the buffer in place, so the buffer must stay unchanged
        // until the next bind of this position or the last step.
        check(sqlite3_bind_text(statement_, position + 1, buffer.constData(), int(buffer.size()),
                                SQLITE_STATIC));
    }
    void exec() override {
        const int result = sqlite3_step(statement_);
        // SQLITE_ROW is taken as success too: a statement that returns rows runs only its first
        // step.
        if (result != SQLITE_DONE && result != SQLITE_ROW) {
            // The message is read before the reset, which can change what sqlite3_errmsg reports.
            const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(statement_);
            throw DatabaseError(message);
        }
        // Resetting readies the statement for the next exec. Bindings survive a reset, so values
        // not bound again are reused.
        sqlite3_reset(statement_);
    }

private:
    void check(int result) const {
        if (result != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)));
    }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    std::vector<QByteArray> texts_;
};

} // namespace

void encodeUtf8(const QString& value, QByteArray& buffer) {
    const qsizetype size = value.size();
    const char16_t* source = reinterpret_cast<const char16_t*>(value.constData());
    for (qsizetype i = 0; i < size; ++i) {
        // Any UTF-16 unit of 0x80 or above means non-ASCII text, so the whole string goes through
        // toUtf8 instead.
        if (source[i] >= 0x80) {
            buffer = value.toUtf8();
            return;
        }
    }
    // Plain ASCII, the common case: one byte per character into the kept buffer.
    buffer.resize(size);
    char* target = buffer.data();
    for (qsizetype i = 0; i < size; ++i)
        target[i] = static_cast<char>(source[i]);
}

void BoundStatement::bindVariant(int position, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        bind(position, value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    // UInt fits in qint64, so it goes through toLongLong without loss.
    case QMetaType::UInt:
        bind(position, value.toLongLong());
        break;
    case QMetaType::Double:
        bind(position, value.toDouble());
        break;
    default:
        // Every other type, ULongLong and strings included, is bound as its text. A null QVariant
        // gives a null string, which is bound as an empty text.
        bind(position, value.toString());
        break;
    }
}

std::unique_ptr<BoundStatement> BoundStatement::prepare(const QSqlDatabase& db,
                                                        const QString& sql) {
    // A non-null handle means the connection is SQLite's, and the engine's own statements are used
    // on it.
    if (sqlite3* handle = sqliteHandle(db))
        return std::make_unique<SqliteStatement>(handle, sql);
    return std::make_unique<QueryStatement>(db, sql);
}

} // namespace zendra::catalogue::import

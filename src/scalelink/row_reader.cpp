// Row reader on SQLite's statement interface or on QSqlQuery.
#include "scalelink/row_reader.h"

#include "catalogue/dialect.h"
#include "catalogue/sql_inline.h"
#include "catalogue/sqlite_handle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace zendra::scalelink {
namespace {

// SQLite path: steps the engine's statement on the connection's handle and converts a column only
// when one of its accessors is called.
class SqliteRowReader final : public RowReader {
public:
    SqliteRowReader(sqlite3* handle, const QString& sql, const QList<std::int64_t>& parameters)
        : statement_(handle, sql) {
        // SQLite numbers its binding positions from 1, so parameters[0] binds to the first
        // placeholder.
        for (qsizetype i = 0; i < parameters.size(); ++i)
            statement_.bind(static_cast<int>(i) + 1, parameters[i]);
    }

    bool next() override { return statement_.next(); }
    bool isNull(int column) override { return sqlite3_column_type(raw(), column) == SQLITE_NULL; }
    std::int64_t integer(int column) override {
        // Integers stored as text are trimmed and parsed, so " 42 " reads as 42; text that is not
        // a number reads as 0.
        if (sqlite3_column_type(raw(), column) == SQLITE_TEXT)
            return text(column).trimmed().toLongLong();
        return sqlite3_column_int64(raw(), column);
    }
    double real(int column) override { return sqlite3_column_double(raw(), column); }
    QString text(int column) override {
        // sqlite3_column_text gives null for a NULL column, which reads as an empty QString;
        // sqlite3_column_bytes is called after it so it counts the UTF-8 form.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(raw(), column));
        if (!data)
            return {};
        return QString::fromUtf8(data, sqlite3_column_bytes(raw(), column));
    }

private:
    sqlite3_stmt* raw() const { return statement_.raw(); }

    catalogue::SqliteStatement statement_;
};

class QueryRowReader final : public RowReader {
public:
    QueryRowReader(const QSqlDatabase& db, const QString& sql,
                   const QList<std::int64_t>& parameters)
        : query_(db) {
        // Forward-only lets the driver drop rows already read.
        query_.setForwardOnly(true);
        // Whole numbers written into the text: one round trip instead of three.
        QVariantList values;
        for (std::int64_t p : parameters)
            values << static_cast<qlonglong>(p);
        // A failed execution throws in the constructor, so open never returns a reader for a query
        // that did not run.
        if (!catalogue::execWithValues(query_, db, sql, values))
            throw catalogue::DatabaseError(query_.lastError().text());
    }
    bool next() override {
        if (query_.next())
            return true;
        // QSqlQuery::next returns false both at the end of the rows and on an error; lastError
        // tells them apart and an error is thrown.
        if (query_.lastError().isValid())
            throw catalogue::DatabaseError(query_.lastError().text());
        return false;
    }
    bool isNull(int column) override { return query_.isNull(column); }
    std::int64_t integer(int column) override {
        const QVariant value = query_.value(column);
        // Boolean columns are mapped to 1 or 0 explicitly before the general conversion.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        return value.toLongLong();
    }
    double real(int column) override { return query_.value(column).toDouble(); }
    QString text(int column) override { return query_.value(column).toString(); }

private:
    QSqlQuery query_;
};

} // namespace

std::unique_ptr<RowReader> RowReader::open(const QSqlDatabase& db, const QString& sql,
                                           const QList<std::int64_t>& parameters) {
    // The SQLite reader is used whenever the connection exposes a native handle; any other
    // connection gets the QSqlQuery reader.
    if (sqlite3* handle = catalogue::sqliteHandle(db))
        return std::make_unique<SqliteRowReader>(handle, sql, parameters);
    return std::make_unique<QueryRowReader>(db, sql, parameters);
}

} // namespace zendra::scalelink

// What differs between the two database engines: column types, boolean literals,
// date parts, string concatenation, upserts and the catalogue look-ups (does a
// table exist, which columns and indexes has it). Everything else is plain
// parameterised SQL shared by both. Table and column names are never quoted, so
// they compare without regard to case on both engines.
//
// Threads: a Dialect is an immutable value. The look-up functions run on the
// connection they are given, so they belong to that connection's thread.
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <stdexcept>
#include <vector>

namespace zendra::catalogue {

enum class Engine { SQLite, PostgreSQL };

// Logical field types of the catalogue tables.
enum class FieldType {
    Integer,
    SmallInt,
    Word,
    Float,
    Boolean,
    Text,
    Date,
    Time,
    DateTime,
    Memo,
    Graphic,
    AutoInc
};

// Groups of physical types that count as the same logical type when an existing
// table is compared with its definition.
enum class TypeFamily { Integer, Float, Boolean, Text, Date, Time, DateTime, Binary, Unknown };

enum class DatePart { Year, Month, Day, Hour, Minute, Second };

// A failed statement or look-up. The data module catches it and turns it into an
// error report; it never leaves a data-module operation.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message, QString sqlState = QString())
        : std::runtime_error(message.toStdString()), message_(message),
          sqlState_(std::move(sqlState)) {}
    const QString& message() const { return message_; }
    // The server's five-character SQLSTATE, empty when none is known.
    const QString& sqlState() const { return sqlState_; }
    // Shown as the error's class in error reports.
    static QString className() { return QStringLiteral("EDatabaseError"); }

private:
    QString message_;
    QString sqlState_;
};

struct ColumnInfo {
    QString name;         // as the engine reports it (PostgreSQL: lower case)
    QString declaredType; // e.g. "INTEGER", "character varying"
    TypeFamily family = TypeFamily::Unknown;
    int length = 0; // declared text length, 0 when none
};

class Dialect {
public:
    explicit Dialect(Engine engine) : engine_(engine) {}
    Engine engine() const { return engine_; }

    // Column type text for a field of the given type (size: Text length).
    QString columnType(FieldType type, int size = 0) const;
    static TypeFamily familyOf(FieldType type);
    TypeFamily familyOfDeclared(const QString& declaredType) const;

    QString boolLiteral(bool value) const;
    // Integer expression of one part of a date, time or date-time expression.
    QString datePart(DatePart part, const QString& expression) const;
    // The expressions joined as text; a null part counts as empty.
    QString concat(const QStringList& expressions) const;
    // Milliseconds since 1970-01-01 of a date-time expression, taken as UTC wall
    // time on both engines (a plain number is far cheaper to read than a date).
    QString epochMilliseconds(const QString& expression) const;
    // A positional placeholder whose value takes the column type (PostgreSQL
    // cannot infer the type of a parameter in a select list; SQLite needs no cast,
    // and casting there would change the stored form).
    QString typedPlaceholder(FieldType type, int size = 0) const;
    // INSERT ... that updates the row with the same key instead of failing;
    // one positional placeholder per column, in the given order.
    QString upsert(const QString& table, const QStringList& columns,
                   const QStringList& keyColumns) const;

    // "schema.table", or the bare table name for the working schema (empty).
    static QString qualified(const QString& schema, const QString& table);

    // Catalogue look-ups; `schema` empty means the working tables. Throw DatabaseError.
    bool tableExists(const QSqlDatabase& db, const QString& schema, const QString& table) const;
    std::vector<ColumnInfo> columns(const QSqlDatabase& db, const QString& schema,
                                    const QString& table) const;
    QStringList indexes(const QSqlDatabase& db, const QString& schema, const QString& table) const;
    QStringList tables(const QSqlDatabase& db, const QString& schema) const;

private:
    Engine engine_;
};

// Runs one statement with positional parameters; throws DatabaseError on failure
// (with the SQLSTATE, which the connection also remembers: see transient_retry.h).
// The returned query is positioned before the first row.
QSqlQuery runSql(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {});

} // namespace zendra::catalogue

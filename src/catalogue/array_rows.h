// Rows sent to PostgreSQL as one array per column. A statement reads them with
// unnest(?::type[], ...), so a thousand rows cost one round trip and one bound
// value per column: QtSql's PostgreSQL driver writes every bound value into the
// statement's text and the server parses each of them, which made multi-row
// VALUES lists of thousands of values slow, and one row per statement pays a
// round trip per row.
//
// Values are formatted the way the driver formats bound values (a date-time as
// UTC, stored through the session's time zone), so a row stored through an array
// reads back the same as one stored with bound values.
//
// Threads: ArrayColumns is a plain value; an ArrayStatement belongs to the
// thread of its connection.
#pragma once

#include "catalogue/dialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <variant>
#include <vector>

namespace zendra::catalogue {

// A value of one row; monostate is NULL, and so is a null QString or an invalid
// date or time.
using ArrayValue =
    std::variant<std::monostate, qint64, double, bool, QString, QDate, QTime, QDateTime>;

// The value of a bound value: booleans, integers, doubles, texts, dates, times
// and date-times; anything else as its text.
ArrayValue arrayValueOf(const QVariant& value);

// The element type of a column's array. Texts travel as text and integers as
// bigint: a cast to varchar(n) would cut a long text instead of refusing it, and
// a value out of a column's range is refused when it is stored, as before.
QString arrayElementType(FieldType type);
// The element types of `columns` of `table` (schema.h), in that order; throws
// DatabaseError for an unknown table or column.
std::vector<QString> arrayElementTypes(const QString& table, const QStringList& columns);
// "unnest(?::t1[], ?::t2[], ...) AS alias(c0, c1, ...)": the rows as a FROM item
// whose columns are named c0, c1, ... in the order of `types`.
QString unnestSource(const std::vector<QString>& types, const QString& alias = QStringLiteral("u"));

class ArrayColumns {
public:
    explicit ArrayColumns(int columns = 0);

    int columns() const { return int(columns_.size()); }
    int rows() const { return rows_; }
    bool empty() const { return rows_ == 0; }

    // The value of a column in the row being built; values stay set for the
    // rows after it until set again (like bound values).
    void set(int column, ArrayValue value);
    const ArrayValue& value(int column) const;
    // Appends the row being built.
    void endRow();
    // Forgets the rows (not the values being set), or those from `rows` on.
    void clear();
    void truncate(int rows);

    // The column's array literal: "{a,b,...}".
    QString literal(int column) const;
    // A one-element array of one row's value in the column.
    QString rowLiteral(int column, int row) const;

private:
    struct Column {
        QString text;            // elements separated by commas
        std::vector<int> starts; // where each row's element begins
        ArrayValue current;
    };
    std::vector<Column> columns_;
    int rows_ = 0;
};

// A statement prepared once whose positional parameters are the arrays of an
// ArrayColumns, column by column.
class ArrayStatement {
public:
    // Throws DatabaseError when the statement cannot be prepared.
    ArrayStatement(const QSqlDatabase& db, const QString& sql);

    // Runs over every row, or over one row; throws DatabaseError.
    void exec(const ArrayColumns& rows);
    void execRow(const ArrayColumns& rows, int row);

private:
    void run();
    QSqlQuery query_;
};

} // namespace zendra::catalogue

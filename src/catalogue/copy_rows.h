// Rows written into one table with PostgreSQL's COPY, on the connection QtSql
// opened (libpq's handle under the driver), inside the connection's open
// transaction. For new rows by the thousand COPY is the server's cheapest way
// in: the rows stream as plain text lines, where a statement over arrays has
// every value formatted into a literal by the driver, parsed by the server as
// part of the statement and once more as an array.
//
// Each column of the COPY is either a constant or one bound column of the row
// values (an ArrayColumns' values being set); rows are kept as their COPY text,
// so that one row can be written again alone to find a refused one. Only
// integers, doubles, booleans, texts and NULL are written: a date-time would be
// read in the column's own time zone rules, unlike a bound value.
//
// A refused COPY throws DatabaseError with the server's message and SQLSTATE,
// and the SQLSTATE is noted on the connection (transient_retry.h) like any
// failed statement; the connection is idle again afterwards.
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "catalogue/array_rows.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>
#include <vector>

namespace zendra::catalogue {

class CopyRows {
public:
    // What fills one column of the COPY: a bound column of the row values, or
    // a constant (its COPY text).
    struct Source {
        int bound = -1;
        QByteArray constant;
    };

    // True for a PostgreSQL connection whose driver hands out its libpq handle.
    static bool available(const QSqlDatabase& db);
    // The COPY text of an SQL constant: a number, a quoted text, true, false or
    // NULL; none for any other expression.
    static std::optional<QByteArray> constantText(QStringView sqlLiteral);

    // Throws DatabaseError when the connection has no libpq handle.
    CopyRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
             std::vector<Source> sources);

    // Appends a row from the values being set; throws DatabaseError for a value
    // COPY is not given here (dates and times).
    void append(const ArrayColumns& values);
    int rows() const { return int(starts_.size()); }
    void clear();

    // Writes every row, or one row; throws DatabaseError.
    void exec();
    void execRow(int row);

private:
    void copy(const char* data, qsizetype size);

    QSqlDatabase db_;
    QByteArray command_;
    std::vector<Source> sources_;
    QByteArray text_;               // the rows' lines, each ending in '\n'
    std::vector<qsizetype> starts_; // where each row's line begins
};

} // namespace zendra::catalogue

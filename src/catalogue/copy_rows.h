// Rows written into one table with PostgreSQL's COPY, on the connection QtSql
// opened (libpq's handle under the driver), inside the connection's open
// transaction. For new rows by the thousand COPY is the server's cheapest way
// in: the rows stream as plain text lines, where a statement over arrays has
// every value formatted into a literal by the driver, parsed by the server as
// part of the statement and once more as an array.
//
// Each column of the COPY is either a constant or one bound value, turned into
// its COPY text when it is set; rows are kept as their COPY text, so that one
// row can be written again alone to find a refused one. Only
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

struct pg_conn;
typedef struct pg_conn PGconn;

namespace zendra::catalogue {

class CopyRows {
public:
    // What fills one column of the COPY: a bound column of the row values, or
    // a constant (its COPY text).
    struct Source {
        int bound = -1;
        QByteArray constant;
    };
    // Rows as COPY text lines, each ending in '\n'.
    struct Lines {
        QByteArray text;
        std::vector<qsizetype> starts; // where each row's line begins
        int rows() const { return int(starts.size()); }
        void clear();
    };
    // What the server said of a COPY: an empty message when the rows were stored.
    struct Outcome {
        QString message;
        QString state;
    };

    // True for a PostgreSQL connection whose driver hands out its libpq handle.
    static bool available(const QSqlDatabase& db);
    // The COPY text of an SQL constant: a number, a quoted text, true, false or
    // NULL; none for any other expression.
    static std::optional<QByteArray> constantText(QStringView sqlLiteral);

    // `bound` values fill the columns as `sources` say. Throws DatabaseError
    // when the connection has no libpq handle.
    CopyRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
             std::vector<Source> sources, int bound);

    // Sets a bound value for the rows appended from now on; it is turned into
    // its COPY text at once. Throws DatabaseError for a value COPY is not given
    // here (dates and times).
    void set(int bound, const ArrayValue& value);
    // Appends a row of the values set.
    void append();
    int rows() const { return lines_.rows(); }
    void clear() { lines_.clear(); }

    // Writes every row, or one row; throws DatabaseError and notes the
    // server's SQLSTATE on the connection.
    void exec();
    void execRow(int row) { execRow(lines_, row); }
    void execRow(const Lines& lines, int row);

    // Hands the rows over to be written by send(), leaving none.
    Lines take();
    // Gives the buffers of rows taken before back for reuse.
    void recycle(Lines lines);
    // The libpq handle of the connection; null when it is closed.
    PGconn* handle() const;
    // Writes `lines` on `connection` without touching the SQL driver, so it
    // may run on another thread while the connection's own thread leaves it
    // alone; the caller then hands a refusal to throwRefusal().
    Outcome send(PGconn* connection, const Lines& lines) const;
    // Notes a refused COPY on the connection and throws it as DatabaseError.
    [[noreturn]] void throwRefusal(const Outcome& outcome) const;

private:
    void copy(const char* data, qsizetype size);

    // A bound value's text, or constant text (with the tabs between columns).
    struct Piece {
        int bound = -1;
        QByteArray text;
    };

    QSqlDatabase db_;
    QByteArray command_;
    std::vector<Source> sources_;
    std::vector<Piece> pieces_;
    std::vector<QByteArray> values_; // the COPY text of each bound value set
    Lines lines_;
    Lines spare_; // buffers of rows taken before
};

} // namespace zendra::catalogue

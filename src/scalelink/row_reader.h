// A forward-only reader of one SELECT with positional parameters, for the record
// loaders that read many rows of many columns. On SQLite it steps the engine's own
// statement on the connection's handle and converts only the columns asked for;
// on other engines it is a QSqlQuery. Throws catalogue::DatabaseError.
//
// Threads: belongs to the thread of the connection it was opened on.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>

namespace zendra::scalelink {

class RowReader {
public:
    virtual ~RowReader() = default;
    virtual bool next() = 0;
    // Columns count from 0; NULL reads as 0, 0.0, false or an empty text.
    virtual bool isNull(int column) = 0;
    virtual std::int64_t integer(int column) = 0;
    virtual double real(int column) = 0;
    virtual QString text(int column) = 0;
    bool boolean(int column) { return integer(column) != 0; }

    // Prepares and runs the statement with integer parameters.
    static std::unique_ptr<RowReader> open(const QSqlDatabase& db, const QString& sql,
                                           const QList<std::int64_t>& parameters);
};

} // namespace zendra::scalelink

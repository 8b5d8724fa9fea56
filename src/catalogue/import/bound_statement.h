// A prepared statement that is bound by position and run many times, for the
// import's store steps. On SQLite it talks to the engine's own statement
// interface on the connection's handle, which costs a fraction of the generic
// binding path for rows of fifty columns; on other engines it is a QSqlQuery.
// Bound values stay until they are bound again, as with QSqlQuery.
//
// Threads: belongs to the thread of the connection it was prepared on.
#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

namespace zendra::catalogue::import {

class BoundStatement {
public:
    virtual ~BoundStatement() = default;

    // Positions count from 0. A null QString is bound as an empty text.
    virtual void bind(int position, qint64 value) = 0;
    virtual void bind(int position, double value) = 0;
    virtual void bind(int position, const QString& value) = 0;
    void bind(int position, int value) { bind(position, static_cast<qint64>(value)); }
    virtual void bind(int position, bool value) = 0;
    // Booleans, integers, doubles and texts.
    void bindVariant(int position, const QVariant& value);

    // Runs the statement; throws DatabaseError.
    virtual void exec() = 0;

    // Throws DatabaseError when the statement cannot be prepared.
    static std::unique_ptr<BoundStatement> prepare(const QSqlDatabase& db, const QString& sql);
};

// The UTF-8 of `value` into `buffer`, reusing its memory for plain ASCII.
void encodeUtf8(const QString& value, QByteArray& buffer);

} // namespace zendra::catalogue::import

// Writes of an import step to rows named by one key column (groups, departments,
// tares, the messages of PLUs). On PostgreSQL they are held and sent in pieces of
// statements over arrays (catalogue/held_rows.h): an UPDATE ... FROM unnest for
// keys that exist and an INSERT ... SELECT FROM unnest for new ones. A key written
// again while an earlier write of it is held sends what is held first, so the
// later write wins as it does row by row. On SQLite each write is a prepared
// statement run at once.
//
// A refused row fails the step; failedTag() then names the row (the tag given
// with it), however much later than its line the refusal came.
//
// Threads: belongs to the thread of the connection it was made on.
#pragma once

#include "catalogue/held_rows.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <memory>
#include <optional>

namespace zendra::catalogue::import {

class KeyedWrites {
public:
    static constexpr int kPieceRows = 2000;
    enum class Mode { UpdateOnly, Upsert };

    // `existing`: the keys (as text) that have rows; new keys are inserted
    // (Upsert) or passed to the UPDATE all the same (UpdateOnly). Throws
    // DatabaseError.
    KeyedWrites(const QSqlDatabase& db, const QString& table, const QString& key,
                const QStringList& columns, Mode mode, QSet<QString> existing = {});
    ~KeyedWrites();
    KeyedWrites(const KeyedWrites&) = delete;
    KeyedWrites& operator=(const KeyedWrites&) = delete;

    bool exists(const QVariant& key) const { return existing_.contains(key.toString()); }
    // Sets `columns` to `values` in the row of `key`; throws DatabaseError.
    void write(const QVariant& key, const QVariantList& values, qint64 tag = 0);
    // Sends what is held; throws DatabaseError.
    void flush();
    std::optional<qint64> failedTag() const;

private:
    void hold(int target, const QVariant& key, const QVariantList& values, qint64 tag);

    Mode mode_;
    QSet<QString> existing_;
    // SQLite: statements run at once.
    std::optional<QSqlQuery> update_;
    std::optional<QSqlQuery> insert_;
    // PostgreSQL: held rows.
    std::unique_ptr<HeldRows> held_;
    int updateTarget_ = -1;
    int insertTarget_ = -1;
    QSet<QString> heldKeys_;
};

} // namespace zendra::catalogue::import

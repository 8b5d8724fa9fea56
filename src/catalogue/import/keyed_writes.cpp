// Keyed writes of the import steps; see keyed_writes.h.
#include "catalogue/import/keyed_writes.h"

#include "catalogue/import/store_context.h"

namespace zendra::catalogue::import {

// Each statement built here keeps one order: the values of `columns` first and the key last.
// write() and hold() rely on that order when they fill them.
KeyedWrites::KeyedWrites(const QSqlDatabase& db, const QString& table, const QString& key,
                         const QStringList& columns, Mode mode, QSet<QString> existing)
    : mode_(mode), existing_(std::move(existing)) {
    // Any driver other than QPSQL gets plain prepared statements that run at once. For columns
    // {name, vat} and key code this gives "UPDATE t SET name = ?, vat = ? WHERE code = ?".
    if (db.driverName() != QLatin1String("QPSQL")) {
        QStringList sets;
        for (const QString& column : columns)
            sets << column + QStringLiteral(" = ?");
        update_ = prepareStatement(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                           .arg(table, sets.join(QStringLiteral(", ")), key));
        // The VALUES list is one "?" plus ", ?" for each column, so there are columns.size() + 1
        // placeholders with the key last, matching "(columns, key)". For two columns it is "(?, ?,
        // ?)".
        if (mode == Mode::Upsert)
            insert_ =
                prepareStatement(db, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?%4)")
                                         .arg(table, columns.join(QStringLiteral(", ")), key,
                                              QStringLiteral(", ?").repeated(columns.size())));
        return;
    }
    // The arrays hold the values of `columns`, then the key.
    const std::vector<QString> types = arrayElementTypes(table, QStringList(columns) << key);
    QStringList sets;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1 = u.c%2").arg(columns[i]).arg(i);
    // StopAtFirst is the refusal mode of HeldRows chosen for these writes.
    held_ = std::make_unique<HeldRows>(db, HeldRows::OnRefusal::StopAtFirst);
    updateTarget_ =
        held_->addTarget(QStringLiteral("UPDATE %1 SET %2 FROM %3 WHERE %1.%4 = u.c%5")
                             .arg(table, sets.join(QStringLiteral(", ")), unnestSource(types), key)
                             .arg(columns.size()),
                         int(types.size()));
    if (mode == Mode::Upsert)
        insertTarget_ = held_->addTarget(
            QStringLiteral("INSERT INTO %1 (%2, %3) SELECT * FROM %4")
                .arg(table, columns.join(QStringLiteral(", ")), key, unnestSource(types)),
            int(types.size()));
}

KeyedWrites::~KeyedWrites() = default;

void KeyedWrites::write(const QVariant& key, const QVariantList& values, qint64 tag) {
    const QString keyText = key.toString();
    const bool isNew = mode_ == Mode::Upsert && !existing_.contains(keyText);
    if (!held_) {
        QSqlQuery& query = isNew ? *insert_ : *update_;
        int i = 0;
        for (const QVariant& value : values)
            query.bindValue(i++, value);
        query.bindValue(i, key);
        execPrepared(query);
    } else {
        // A key already in the held piece sends that piece first. This puts the new write in a
        // later piece, so it lands after the earlier one, as on the SQLite path.
        if (heldKeys_.contains(keyText))
            flush();
        hold(isNew ? insertTarget_ : updateTarget_, key, values, tag);
        heldKeys_.insert(keyText);
        // Once the held rows reach kPieceRows they are sent, which bounds the size of one piece.
        if (held_->heldRows() >= kPieceRows)
            flush();
    }
    // A new key counts as existing from now on. A second write of it is then an update, not a
    // second insert, on both paths.
    if (mode_ == Mode::Upsert)
        existing_.insert(keyText);
}

void KeyedWrites::hold(int target, const QVariant& key, const QVariantList& values, qint64 tag) {
    // Fills the target's arrays in the constructor's order: values at 0 to n-1 and the key at n.
    // The tag goes with the row so failedTag() can name it.
    ArrayColumns& row = held_->row(target);
    int i = 0;
    for (const QVariant& value : values)
        row.set(i++, arrayValueOf(value));
    row.set(i, arrayValueOf(key));
    held_->hold(target, tag);
}

void KeyedWrites::flush() {
    // The set is cleared before sending, so it is empty even when flush() throws.
    heldKeys_.clear();
    if (held_)
        held_->flush();
}

std::optional<qint64> KeyedWrites::failedTag() const {
    return held_ ? held_->failedTag() : std::nullopt;
}

} // namespace zendra::catalogue::import

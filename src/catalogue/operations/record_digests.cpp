// Acknowledged PLU record digests per device; see record_digests.h.
#include "catalogue/operations/record_digests.h"

#include "catalogue/operations/sql_transaction.h"
#include "catalogue/sql_inline.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace zendra::catalogue {
namespace {

// Rows per statement where values are bound: six parameters a row stay below
// SQLite's oldest limit of 999 parameters. Where they are written into the text
// (a server), a batch goes as one statement: each statement is a round trip.
constexpr std::size_t kBoundRowsPerStatement = 150;

std::size_t rowsPerStatement(const QSqlDatabase& db, std::size_t rows) {
    return inlinesValues(db) ? std::max<std::size_t>(rows, 1) : kBoundRowsPerStatement;
}

QString repeated(const QString& item, std::size_t count) {
    QStringList items;
    for (std::size_t i = 0; i < count; ++i)
        items << item;
    return items.join(QStringLiteral(", "));
}

// Runs `statement(first, count)` over `rows` in pieces, in one transaction when
// there is more than one piece.
template <typename Statement>
void inPieces(const QSqlDatabase& db, std::size_t rows, Statement statement) {
    const std::size_t piece = rowsPerStatement(db, rows);
    std::optional<SqlTransaction> transaction;
    if (rows > piece)
        transaction.emplace(db);
    for (std::size_t first = 0; first < rows; first += piece)
        statement(first, std::min(piece, rows - first));
    if (transaction)
        transaction->commit();
}

} // namespace

DeviceRecordDigests::Digests DeviceRecordDigests::load(const Device& device,
                                                       const QDateTime& confirmedSince) const {
    Digests digests;
    bool stale = false;
    {
        // The age test runs in SQL, where the stored times compare as they were written.
        const bool aged = confirmedSince.isValid();
        QVariantList params;
        if (aged)
            params << confirmedSince;
        params << device.number;
        QSqlQuery rows =
            runSql(db_,
                   QStringLiteral("select PLUNUMBER, IP, Type, Digest, %1 from DeviceRecordDigests "
                                  "where Device = ?")
                       .arg(aged ? QStringLiteral("(Acknowledged is null or Acknowledged < ?)")
                                 : QStringLiteral("(1 = 0)")),
                   params);
        while (rows.next()) {
            if (rows.value(1).toString() != device.ip || rows.value(2).toInt() != device.type ||
                rows.value(4).toBool()) {
                stale = true;
                break;
            }
            digests.emplace(rows.value(0).toInt(), rows.value(3).toString().toLatin1());
        }
    }
    if (stale) {
        // Written before the device was given another address or type, or not
        // all confirmed within the period.
        dropDevice(device.number);
        digests.clear();
    }
    return digests;
}

void DeviceRecordDigests::forget(int device, const std::vector<int>& plus) const {
    inPieces(db_, plus.size(), [&](std::size_t first, std::size_t count) {
        QVariantList params{device};
        for (std::size_t i = first; i < first + count; ++i)
            params << plus[i];
        runSql(db_,
               QStringLiteral("delete from DeviceRecordDigests where Device = ? and "
                              "PLUNUMBER in (%1)")
                   .arg(repeated(QStringLiteral("?"), count)),
               params);
    });
}

void DeviceRecordDigests::store(const Device& device,
                                const std::vector<std::pair<int, QByteArray>>& digests,
                                const QDateTime& acknowledged) const {
    inPieces(db_, digests.size(), [&](std::size_t first, std::size_t count) {
        QVariantList params;
        for (std::size_t i = first; i < first + count; ++i)
            params << device.number << digests[i].first << device.ip << device.type
                   << QString::fromLatin1(digests[i].second) << acknowledged;
        runSql(db_,
               QStringLiteral("insert into DeviceRecordDigests (Device, PLUNUMBER, IP, Type, "
                              "Digest, Acknowledged) values %1 on conflict (Device, "
                              "PLUNUMBER) do update set IP = excluded.IP, Type = "
                              "excluded.Type, Digest = excluded.Digest, Acknowledged = "
                              "excluded.Acknowledged")
                   .arg(repeated(QStringLiteral("(?, ?, ?, ?, ?, ?)"), count)),
               params);
    });
}

void DeviceRecordDigests::dropDevice(int device) const {
    runSql(db_, QStringLiteral("delete from DeviceRecordDigests where Device = ?"), {device});
}

void DeviceRecordDigests::dropAll() const {
    runSql(db_, QStringLiteral("delete from DeviceRecordDigests"));
}

} // namespace zendra::catalogue

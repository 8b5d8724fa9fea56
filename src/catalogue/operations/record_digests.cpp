// Acknowledged PLU record digests per device; see record_digests.h.
#include "catalogue/operations/record_digests.h"

#include "catalogue/operations/sql_transaction.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace zendra::catalogue {
namespace {

// Rows per statement: six parameters a row stays below SQLite's oldest limit of
// 999 parameters.
constexpr std::size_t kRowsPerStatement = 150;

QString repeated(const QString& item, std::size_t count) {
    QStringList items;
    for (std::size_t i = 0; i < count; ++i)
        items << item;
    return items.join(QStringLiteral(", "));
}

} // namespace

DeviceRecordDigests::Digests DeviceRecordDigests::load(const Device& device) const {
    Digests digests;
    bool stale = false;
    {
        QSqlQuery rows =
            runSql(db_,
                   QStringLiteral("select PLUNUMBER, IP, Type, Digest from DeviceRecordDigests "
                                  "where Device = ?"),
                   {device.number});
        while (rows.next()) {
            if (rows.value(1).toString() != device.ip || rows.value(2).toInt() != device.type) {
                stale = true;
                break;
            }
            digests.emplace(rows.value(0).toInt(), rows.value(3).toString().toLatin1());
        }
    }
    if (stale) {
        // Written before the device was given another address or type.
        dropDevice(device.number);
        digests.clear();
    }
    return digests;
}

void DeviceRecordDigests::forget(int device, const std::vector<int>& plus) const {
    if (plus.empty())
        return;
    SqlTransaction transaction(db_);
    for (std::size_t first = 0; first < plus.size(); first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, plus.size() - first);
        QVariantList params{device};
        for (std::size_t i = first; i < first + count; ++i)
            params << plus[i];
        runSql(db_,
               QStringLiteral("delete from DeviceRecordDigests where Device = ? and PLUNUMBER in "
                              "(%1)")
                   .arg(repeated(QStringLiteral("?"), count)),
               params);
    }
    transaction.commit();
}

void DeviceRecordDigests::store(const Device& device,
                                const std::vector<std::pair<int, QByteArray>>& digests,
                                const QDateTime& acknowledged) const {
    if (digests.empty())
        return;
    SqlTransaction transaction(db_);
    for (std::size_t first = 0; first < digests.size(); first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, digests.size() - first);
        QVariantList params;
        for (std::size_t i = first; i < first + count; ++i)
            params << device.number << digests[i].first << device.ip << device.type
                   << QString::fromLatin1(digests[i].second) << acknowledged;
        runSql(db_,
               QStringLiteral("insert into DeviceRecordDigests (Device, PLUNUMBER, IP, Type, "
                              "Digest, Acknowledged) values %1 on conflict (Device, PLUNUMBER) "
                              "do update set IP = excluded.IP, Type = excluded.Type, Digest = "
                              "excluded.Digest, Acknowledged = excluded.Acknowledged")
                   .arg(repeated(QStringLiteral("(?, ?, ?, ?, ?, ?)"), count)),
               params);
    }
    transaction.commit();
}

bool DeviceRecordDigests::acknowledgedBefore(int device, const QDateTime& time) const {
    QSqlQuery rows = runSql(db_,
                            QStringLiteral("select count(*) from DeviceRecordDigests where Device "
                                           "= ? and (Acknowledged is null or Acknowledged < ?)"),
                            {device, time});
    return rows.next() && rows.value(0).toInt() > 0;
}

void DeviceRecordDigests::dropDevice(int device) const {
    runSql(db_, QStringLiteral("delete from DeviceRecordDigests where Device = ?"), {device});
}

void DeviceRecordDigests::dropAll() const {
    runSql(db_, QStringLiteral("delete from DeviceRecordDigests"));
}

} // namespace zendra::catalogue

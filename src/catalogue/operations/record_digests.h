// The PLU records each scale has acknowledged, kept as one digest per device and
// PLU number (table DeviceRecordDigests), so that an upload can leave out the
// records a scale already holds. A row is only trusted while the device still has
// the address and type it had when the row was written; everything that may have
// emptied or replaced a device's PLU file drops the device's rows.
//
// Threads: belongs to the thread of the connection it is given. Every operation
// throws DatabaseError on failure.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <unordered_map>
#include <utility>
#include <vector>

namespace zendra::catalogue {

class DeviceRecordDigests {
public:
    // A scale as its digests know it.
    struct Device {
        int number = 0;
        QString ip;
        int type = 0;
    };
    using Digests = std::unordered_map<int, QByteArray>; // PLU number -> digest

    explicit DeviceRecordDigests(QSqlDatabase db) : db_(std::move(db)) {}

    // The device's digests, read in one statement. Rows written for another
    // address or type are stale, and so are all of them when `confirmedSince` is
    // valid and some record was acknowledged before it (or at an unknown time):
    // what the device holds has not all been confirmed since. Stale rows are
    // dropped and nothing is returned.
    Digests load(const Device& device, const QDateTime& confirmedSince = {}) const;
    // Forgets the digests of these PLU numbers before they are sent again (one
    // statement where the engine is a server).
    void forget(int device, const std::vector<int>& plus) const;
    // Stores acknowledged records in one transaction (replacing older rows), with
    // the time of their acknowledgement; one statement where the engine is a server.
    void store(const Device& device, const std::vector<std::pair<int, QByteArray>>& digests,
               const QDateTime& acknowledged = QDateTime::currentDateTime()) const;
    // Drops every digest of the device (its PLU file was cleared, or it changed).
    // Runs inside the caller's transaction, if there is one.
    void dropDevice(int device) const;
    // Drops the digests of every device: the next upload sends everything.
    void dropAll() const;

private:
    QSqlDatabase db_;
};

} // namespace zendra::catalogue

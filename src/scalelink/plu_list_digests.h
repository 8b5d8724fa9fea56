// One device's PLU list against what the device has acknowledged before. With
// changed-only uploads on, records whose bytes the device acknowledged are left
// out, the digests of the records about to be sent are forgotten first, and each
// record's digest is stored once the device has acknowledged it (in batches, one
// transaction each, at most about once a second). With it off, every record goes and the device's
// digests are dropped, since a plain list may carry other bytes than the ones recorded. Whenever a
// record cannot be vouched for (no readable key, a key twice in the list, no packet) it is sent and
// not recorded. A device of which some record was last acknowledged longer ago than the full-upload
// period gets its whole list again: a scale that lost its memory or was replaced is restored that
// way.
//
// Threads: the job thread that owns the connection.
#pragma once

#include "catalogue/database.h"
#include "scalelink/scale_device.h"

#include <QByteArray>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zendra::scalelink {

// Hex SHA-256 of the bytes a write packet carries for this record text; nullopt
// when no packet can be made of it.
std::optional<QByteArray> recordDigest(const QByteArray& recordText);

class PluListDigests {
public:
    // `fullUploadEveryHours`: 0 never forces a whole list.
    PluListDigests(const catalogue::Connection& connection, const ScaleDevice& device,
                   bool changedOnly, int fullUploadEveryHours = 0);

    // The records to send, in list order; nullopt after a database error (the
    // device is then not contacted, so nothing can go wrong on it).
    std::optional<std::vector<QByteArray>> select(std::vector<QByteArray> records);
    int skippedUnchanged() const { return skipped_; }

    // The record at `index` of the selected list was acknowledged.
    void acknowledged(std::size_t index);
    // Stores what is still pending; called once the list has ended, however it ended.
    void finish();

private:
    void flush();

    const catalogue::Connection& connection_;
    ScaleDevice device_;
    bool changedOnly_;
    int fullUploadEveryHours_;
    int skipped_ = 0;
    // Per selected record: its PLU number and digest, when it may be recorded.
    std::vector<std::optional<std::pair<int, QByteArray>>> recordable_;
    std::vector<std::pair<int, QByteArray>> pending_;
    std::chrono::steady_clock::time_point lastStored_;
};

} // namespace zendra::scalelink

// Changed-only PLU lists; see plu_list_digests.h.
#include "scalelink/plu_list_digests.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/record_digests.h"
#include "scalelink/link_packet.h"
#include "scalelink/record_text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

#include <array>
#include <limits>
#include <memory>
#include <unordered_map>

namespace zendra::scalelink {
namespace {

// Acknowledged digests are stored as the list goes, so that a connection lost
// late in a long list keeps most of what went through: once at least so many
// wait and a second has passed since the last store. Each store holds the link
// for a round trip to the database, so a fast list is not stored every few
// hundred records.
constexpr std::size_t kStoreBatch = 500;
constexpr std::chrono::milliseconds kStoreEvery{1000};

catalogue::DeviceRecordDigests::Device digestDevice(const ScaleDevice& device) {
    return {device.number, device.ip, device.type};
}

} // namespace

std::optional<QByteArray> recordDigest(const QByteArray& recordText) {
    thread_local auto buffer = std::make_unique<std::array<std::uint8_t, kPacketBufferSize>>();
    const auto size = makeWritePacket(recordText, 0, false, *buffer);
    if (!size || *size < 2)
        return std::nullopt;
    const QByteArrayView bytes(reinterpret_cast<const char*>(buffer->data() + 2),
                               qsizetype(*size - 2));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

PluListDigests::PluListDigests(const catalogue::Connection& connection, const ScaleDevice& device,
                               bool changedOnly, int fullUploadEveryHours)
    : connection_(connection), device_(device), changedOnly_(changedOnly),
      fullUploadEveryHours_(fullUploadEveryHours) {}

std::optional<std::vector<QByteArray>> PluListDigests::select(std::vector<QByteArray> records) {
    const catalogue::DeviceRecordDigests store(connection_.db());
    skipped_ = 0;
    recordable_.clear();
    pending_.clear();
    lastStored_ = std::chrono::steady_clock::now();
    try {
        if (!changedOnly_) {
            store.dropDevice(device_.number);
            return records;
        }
        // A full list is due when some record was not confirmed within the period.
        const QDateTime confirmedSince =
            fullUploadEveryHours_ > 0
                ? QDateTime::currentDateTime().addSecs(-qint64(fullUploadEveryHours_) * 3600)
                : QDateTime();
        const catalogue::DeviceRecordDigests::Digests acknowledged =
            store.load(digestDevice(device_), confirmedSince);

        struct Entry {
            std::optional<int> plu;
            std::optional<QByteArray> digest;
        };
        std::vector<Entry> entries;
        entries.reserve(records.size());
        std::unordered_map<int, int> occurrences;
        for (const QByteArray& record : records) {
            Entry entry;
            const auto key = recordTextKey(record);
            if (key && *key <= std::numeric_limits<int>::max()) {
                entry.plu = int(*key);
                ++occurrences[*entry.plu];
            }
            entry.digest = recordDigest(record);
            entries.push_back(std::move(entry));
        }

        std::vector<QByteArray> chosen;
        std::vector<int> forgotten;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const Entry& entry = entries[i];
            // A number that comes twice leaves the device with whichever came last:
            // neither record can be vouched for.
            const bool trackable = entry.plu && entry.digest && occurrences[*entry.plu] == 1;
            if (trackable) {
                const auto stored = acknowledged.find(*entry.plu);
                if (stored != acknowledged.end() && stored->second == *entry.digest) {
                    ++skipped_;
                    continue;
                }
            }
            if (entry.plu && acknowledged.count(*entry.plu) != 0)
                forgotten.push_back(*entry.plu);
            chosen.push_back(std::move(records[i]));
            recordable_.push_back(trackable ? std::optional(std::pair(*entry.plu, *entry.digest))
                                            : std::nullopt);
        }
        // Forgotten before sending: a record half-way to the device is never vouched for.
        store.forget(device_.number, forgotten);
        return chosen;
    } catch (const catalogue::DatabaseError& error) {
        qWarning("scale %d: acknowledged PLU records could not be read: %s", device_.number,
                 qPrintable(error.message()));
        return std::nullopt;
    }
}

void PluListDigests::acknowledged(std::size_t index) {
    if (index >= recordable_.size() || !recordable_[index])
        return;
    pending_.push_back(*recordable_[index]);
    if (pending_.size() >= kStoreBatch &&
        std::chrono::steady_clock::now() - lastStored_ >= kStoreEvery)
        flush();
}

void PluListDigests::finish() {
    flush();
}

void PluListDigests::flush() {
    if (pending_.empty())
        return;
    try {
        catalogue::DeviceRecordDigests(connection_.db()).store(digestDevice(device_), pending_);
    } catch (const catalogue::DatabaseError& error) {
        // Not recorded means sent again next time.
        qWarning("scale %d: acknowledged PLU records could not be recorded: %s", device_.number,
                 qPrintable(error.message()));
    }
    pending_.clear();
    lastStored_ = std::chrono::steady_clock::now();
}

} // namespace zendra::scalelink

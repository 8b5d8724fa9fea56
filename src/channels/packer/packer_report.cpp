// Packer report lines (see packer_report.h).
#include "channels/packer/packer_report.h"

#include <QList>

namespace zendra::channels {
namespace {

// Far beyond any packer's totals, and small enough that scaling to four
// decimals cannot overflow.
constexpr std::int64_t kLargestValue = 1'000'000'000'000;

bool parseWhole(QByteArrayView field, std::int64_t& value) {
    bool ok = false;
    value = field.trimmed().toLongLong(&ok);
    return ok && value >= -kLargestValue && value <= kLargestValue;
}

} // namespace

std::optional<catalogue::RunningTotalsRecord> parsePackerReportLine(QByteArrayView line) {
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            fields.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (fields.size() < 16)
        return std::nullopt;
    std::int64_t plu = 0, packs = 0, grams = 0, minor = 0;
    if (!parseWhole(fields[4], plu) || !parseWhole(fields[13], packs) ||
        !parseWhole(fields[14], grams) || plu < 0 || plu > 0xFFFFFFFFLL)
        return std::nullopt;
    catalogue::RunningTotalsRecord record;
    record.plu = static_cast<std::uint32_t>(plu);
    record.count = packs;
    record.weight = platform::Fixed4::fromScaled(grams, 3);
    // Minor units: the last two digits are the decimals.
    record.amount =
        parseWhole(fields[15], minor) ? platform::Fixed4::fromScaled(minor, 2) : platform::Fixed4();
    return record;
}

} // namespace zendra::channels

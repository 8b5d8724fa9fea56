// Packer report lines (see packer_report.h).
#include "channels/packer/packer_report.h"

#include "channels/totals_value.h"

#include <QList>

namespace zendra::channels {

std::optional<catalogue::RunningTotalsRecord> parsePackerReportLine(QByteArrayView line) {
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    // The loop runs one index past the end so that the text after the last comma also becomes a
    // field; "a,,b" gives three fields with an empty middle one, and an empty line gives a single
    // empty field.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            fields.append(line.sliced(start, i - start));
            start = i + 1;
        }
    }
    if (fields.size() < 16)
        return std::nullopt;
    const auto plu = totalsValue(fields[4]);
    const auto packs = totalsValue(fields[13]);
    const auto grams = totalsValue(fields[14]);
    // The PLU must fit the 32-bit record field, so a negative PLU or one above 4294967295 is
    // refused; packs and grams only need to be numbers within totalsValue's bound.
    if (!plu || !packs || !grams || *plu < 0 || *plu > 0xFFFFFFFFLL)
        return std::nullopt;
    catalogue::RunningTotalsRecord record;
    record.plu = static_cast<std::uint32_t>(*plu);
    record.count = *packs;
    // Grams become a weight with three decimals: 1250 grams is 1.25.
    record.weight = platform::Fixed4::fromScaled(*grams, 3);
    // Minor units: the last two digits are the decimals.
    const auto minor = totalsValue(fields[15]);
    record.amount = minor ? platform::Fixed4::fromScaled(*minor, 2) : platform::Fixed4();
    return record;
}

} // namespace zendra::channels

// A whole number of the totals that devices report in their files (packer
// report lines, labeller totals lines): outside input, taken only within a
// bound that no real total reaches and that leaves room to scale it to four
// decimals and to add two of them without overflow. Pure; any thread.
#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace zendra::channels {

inline constexpr std::int64_t kLargestTotalsValue = 1'000'000'000'000;

// The field's number (spaces around it allowed); nullopt when it is none or
// lies beyond ±kLargestTotalsValue.
inline std::optional<std::int64_t> totalsValue(QByteArrayView field) {
    bool ok = false;
    const qlonglong value = field.trimmed().toLongLong(&ok);
    if (!ok || value < -kLargestTotalsValue || value > kLargestTotalsValue)
        return std::nullopt;
    return std::int64_t(value);
}

} // namespace zendra::channels

// Hours into whole days and remaining hours.
#include "core/split_hours.h"

#include <cmath>

namespace zendra::core {

DaysAndHours SplitHours(int hours) {
    // Days are the whole part of the quotient rounded to four decimals, so
    // that the result never depends on how the division was carried out.
    const double quotient = std::round(double(hours) / 24.0 * 10000.0) / 10000.0;
    const long long days = static_cast<long long>(std::floor(quotient));
    const long long rest = static_cast<long long>(hours) - 24LL * days;
    if (days < 0 || days > 65535 || rest < 0 || rest > 65535)
        return {};
    return {std::uint16_t(days), std::uint16_t(rest)};
}

} // namespace zendra::core

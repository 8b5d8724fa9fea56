// Hours into whole days and remaining hours, as the packer and labeller channels
// send a sell-by time.
#pragma once

#include <cstdint>

namespace zendra::core {

struct DaysAndHours {
    std::uint16_t days = 0;
    std::uint16_t hours = 0;
    bool operator==(const DaysAndHours&) const = default;
};

// (hours / 24, hours % 24); (0, 0) when either result falls outside 0..65535,
// as for a negative input.
DaysAndHours SplitHours(int hours);

} // namespace zendra::core

// The unit price as packers and labellers take it: the price in minor units
// (two decimals) written in decimal, padded on the left with zeros to at least
// five digits: 12.5 is "01250", 0 is "00000", 1234.56 is "123456". Pure; any
// thread.
#pragma once

#include "platform/fixed4.h"

#include <QString>

namespace zendra::channels {

// Prices with more than two decimals are rounded to the minor unit, half away
// from zero. A negative price cannot be written and gives "00000".
QString priceText(platform::Fixed4 unitPrice);

} // namespace zendra::channels

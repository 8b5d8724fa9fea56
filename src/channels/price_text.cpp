// Price text of the packer and labeller records (see price_text.h).
#include "channels/price_text.h"

namespace zendra::channels {

QString priceText(platform::Fixed4 unitPrice) {
    const std::int64_t minorUnits = unitPrice.scaled(2);
    if (minorUnits < 0)
        return QStringLiteral("00000");
    return QString::number(minorUnits).rightJustified(5, QLatin1Char('0'));
}

} // namespace zendra::channels

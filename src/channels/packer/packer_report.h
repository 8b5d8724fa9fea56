// The lines of a packer's report file (RES1Unnn.csv): comma-separated fields,
// of which the PLU number, the packs, the weight and the amount are read.
// Outside input of any content; pure, any thread.
#pragma once

#include "catalogue/sales/sales_records.h"

#include <QByteArrayView>
#include <optional>

namespace zendra::channels {

// One line without its line end: field 5 PLU, 14 packs, 15 grams, 16 amount in
// minor units. nullopt when it has fewer than 16 fields or the PLU, packs or
// weight are no whole numbers (or beyond 10^12); an unreadable amount is 0.
std::optional<catalogue::RunningTotalsRecord> parsePackerReportLine(QByteArrayView line);

} // namespace zendra::channels

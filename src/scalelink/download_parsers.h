// Parsers of the records read back from a scale: sales report totals, operator
// log-in/log-out events and sales transactions. Fields sit at fixed byte offsets;
// a record too short for its fields, or with a field that cannot be read, is
// refused as a whole (nullopt) so that nothing of it is stored. Pure functions;
// any thread.
#pragma once

#include "catalogue/sales/sales_records.h"

#include <QByteArrayView>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace zendra::scalelink {

// Field forms of read records; `at` is the byte offset.
namespace readfield {
// 2n digits as a decimal number; with a digit A-F as one hexadecimal number.
std::uint32_t bcd(QByteArrayView record, qsizetype at, int bytes);
// 8 digits, the last two being decimals; nullopt when a digit is A-F.
std::optional<std::int64_t> hundredths(QByteArrayView record, qsizetype at);
// Each of two bytes as two decimal digits: 0x12 0x34 is 1234.
std::optional<int> operatorNumber(QByteArrayView record, qsizetype at);
// Day, month, two-digit year, hour, minute; the year falls in the hundred years
// that begin 50 years before `currentYear`.
std::optional<QDateTime> dateTime(QByteArrayView record, qsizetype at, int currentYear);
} // namespace readfield

inline constexpr qsizetype kSalesReportBytes = 70;
inline constexpr qsizetype kOperatorLogBytes = 37;
inline constexpr qsizetype kTransactionBytes = 29;

std::optional<catalogue::SalesReportRecord> parseSalesReport(QByteArrayView record);
std::optional<catalogue::OperatorEvent> parseOperatorEvent(QByteArrayView record, int currentYear);
std::optional<catalogue::SaleTransaction> parseSaleTransaction(QByteArrayView record,
                                                               int currentYear);

} // namespace zendra::scalelink

// Parsers of scale report, operator log and transaction records.
#include "scalelink/download_parsers.h"

namespace zendra::scalelink {
namespace {

// `at` must lie inside the record; each parser checks the record's minimum length before reading
// any field.
int high(QByteArrayView r, qsizetype at) {
    return static_cast<unsigned char>(r[at]) >> 4;
}
int low(QByteArrayView r, qsizetype at) {
    return static_cast<unsigned char>(r[at]) & 0xF;
}

// One byte as two decimal digits, or -1 when a half is A-F.
int decimalByte(QByteArrayView r, qsizetype at) {
    // 0x42 gives 42; 0x4A gives -1, because its low half is 10.
    if (high(r, at) > 9 || low(r, at) > 9)
        return -1;
    return high(r, at) * 10 + low(r, at);
}

// The grams count is taken as thousandths, so 1250 becomes 1.250.
platform::Fixed4 kilograms(std::uint32_t grams) {
    return platform::Fixed4::fromScaled(static_cast<std::int64_t>(grams), 3);
}

} // namespace

namespace readfield {

std::uint32_t bcd(QByteArrayView record, qsizetype at, int bytes) {
    std::uint64_t decimal = 0;
    std::uint64_t hex = 0;
    bool isDecimal = true;
    // Both readings are built in one pass and the choice is made at the end. For 0x12 0x34,
    // decimal is 1234; for 0x1A 0x00, one digit exceeds 9, so the hex reading 0x1A00 (6656) is
    // returned. Up to 4 bytes fit in 32 bits; the cast keeps only the low 32 bits of anything
    // longer.
    for (qsizetype i = at; i < at + bytes; ++i) {
        for (int digit : {high(record, i), low(record, i)}) {
            isDecimal = isDecimal && digit <= 9;
            decimal = decimal * 10 + static_cast<std::uint64_t>(digit);
            hex = hex * 16 + static_cast<std::uint64_t>(digit);
        }
    }
    return static_cast<std::uint32_t>(isDecimal ? decimal : hex);
}

std::optional<std::int64_t> hundredths(QByteArrayView record, qsizetype at) {
    std::int64_t value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const int byte = decimalByte(record, i);
        if (byte < 0)
            return std::nullopt;
        // 0x00 0x01 0x23 0x45 builds 12345, which the parsers turn into 123.45 through two
        // decimals.
        value = value * 100 + byte;
    }
    return value;
}

std::optional<int> operatorNumber(QByteArrayView record, qsizetype at) {
    const int first = decimalByte(record, at);
    const int second = decimalByte(record, at + 1);
    if (first < 0 || second < 0)
        return std::nullopt;
    return first * 100 + second;
}

std::optional<QDateTime> dateTime(QByteArrayView record, qsizetype at, int currentYear) {
    int parts[5];
    for (int i = 0; i < 5; ++i) {
        parts[i] = decimalByte(record, at + i);
        if (parts[i] < 0)
            return std::nullopt;
    }
    const int windowStart = currentYear - 50;
    // Bytes are day, month, year, hour, minute. With currentYear 2024 the window starts at 1974
    // and the base is 1900: year byte 80 gives 1980, while 10 gives 1910, which is below 1974 and
    // so becomes 2010.
    int year = windowStart - windowStart % 100 + parts[2];
    if (year < windowStart)
        year += 100;
    const QDate date(year, parts[1], parts[0]);
    const QTime time(parts[3], parts[4], 0);
    // Digits that form no real date or time, such as day 31 of month 02 or hour 25, refuse the
    // field.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace readfield

std::optional<catalogue::SalesReportRecord> parseSalesReport(QByteArrayView record) {
    // 70 bytes cover the last field, the amount at 66..69.
    if (record.size() < kSalesReportBytes)
        return std::nullopt;
    catalogue::SalesReportRecord parsed;
    parsed.plu = readfield::bcd(record, 0, 4);
    parsed.count1 = readfield::bcd(record, 24, 2);
    parsed.weight1 = kilograms(readfield::bcd(record, 26, 4));
    // An amount with an A-F digit is stored as 0 rather than refusing the record; the dates of the
    // other two parsers refuse instead.
    parsed.amount1 = platform::Fixed4::fromScaled(readfield::hundredths(record, 30).value_or(0), 2);
    parsed.count2 = readfield::bcd(record, 60, 2);
    parsed.weight2 = kilograms(readfield::bcd(record, 62, 4));
    parsed.amount2 = platform::Fixed4::fromScaled(readfield::hundredths(record, 66).value_or(0), 2);
    return parsed;
}

std::optional<catalogue::OperatorEvent> parseOperatorEvent(QByteArrayView record, int currentYear) {
    if (record.size() < kOperatorLogBytes)
        return std::nullopt;
    const std::optional<int> number = readfield::operatorNumber(record, 12);
    const std::optional<QDateTime> time = readfield::dateTime(record, 31, currentYear);
    if (!number || !time)
        return std::nullopt;
    catalogue::OperatorEvent event;
    event.operatorNumber = *number;
    event.time = *time;
    // The kind is the raw byte at 36, the last byte the 37-byte minimum guarantees.
    event.kind = static_cast<unsigned char>(record[36]);
    return event;
}

std::optional<catalogue::SaleTransaction> parseSaleTransaction(QByteArrayView record,
                                                               int currentYear) {
    if (record.size() < kTransactionBytes)
        return std::nullopt;
    const std::optional<QDateTime> time = readfield::dateTime(record, 24, currentYear);
    if (!time)
        return std::nullopt;
    catalogue::SaleTransaction sale;
    sale.plu = readfield::bcd(record, 6, 4);
    sale.weight = kilograms(readfield::bcd(record, 14, 4));
    // The quantity is a plain big-endian binary number, not BCD: 0x01 0x02 gives 258.
    sale.quantity = static_cast<std::uint16_t>((static_cast<unsigned char>(record[18]) << 8) |
                                               static_cast<unsigned char>(record[19]));
    sale.amount = platform::Fixed4::fromScaled(readfield::hundredths(record, 20).value_or(0), 2);
    sale.time = *time;
    return sale;
}

} // namespace zendra::scalelink

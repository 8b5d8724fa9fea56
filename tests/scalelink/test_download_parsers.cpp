// Report, operator log and transaction records read back from a scale: field
// forms, values handed to the store, and refusal of short or unreadable records.
#include "scalelink/download_parsers.h"

#include <gtest/gtest.h>

using namespace zendra::scalelink;
using zendra::platform::Fixed4;

namespace {

// Builds a zero-filled record of `size` bytes, then overwrites each listed field at its byte
// offset with the bytes its hex text decodes to, so any byte not named stays zero.
QByteArray record(qsizetype size, std::initializer_list<std::pair<int, const char*>> fields) {
    QByteArray bytes(size, '\0');
    for (const auto& [at, hexBytes] : fields) {
        const QByteArray value = QByteArray::fromHex(hexBytes);
        bytes.replace(at, value.size(), value);
    }
    return bytes;
}

// Dereferences the parse result without a check, so only text that Fixed4::parse accepts may be
// passed.
Fixed4 fixed(const char* text) {
    return *Fixed4::parse(QString::fromLatin1(text));
}

} // namespace

TEST(DownloadParsers, SalesReportRecord) {
    // Going by the expectations, weights are read as thousandths (1250 gives 1.25), amounts as
    // hundredths (1999 gives 19.99), and an all-zero field gives a zero Fixed4.
    const QByteArray bytes = record(kSalesReportBytes, {{0, "00000042"},
                                                        {24, "0003"},
                                                        {26, "00001250"},
                                                        {30, "00001999"},
                                                        {60, "0001"},
                                                        {62, "00000000"},
                                                        {66, "00000500"}});
    const auto parsed = parseSalesReport(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->plu, 42u);
    EXPECT_EQ(parsed->count1, 3);
    EXPECT_EQ(parsed->weight1, fixed("1.25"));
    EXPECT_EQ(parsed->amount1, fixed("19.99"));
    EXPECT_EQ(parsed->count2, 1);
    EXPECT_EQ(parsed->weight2, Fixed4());
    EXPECT_EQ(parsed->amount2, fixed("5"));
    // A record one byte shorter than kSalesReportBytes is refused outright rather than read with
    // its last field missing.
    EXPECT_FALSE(parseSalesReport(bytes.left(kSalesReportBytes - 1)));
}

TEST(DownloadParsers, FieldForms) {
    const QByteArray bytes = QByteArray::fromHex("00012345"
                                                 "0000ABCD"
                                                 "1234"
                                                 "12A4"
                                                 "00123456");
    EXPECT_EQ(readfield::bcd(bytes, 0, 4), 12345u);
    EXPECT_EQ(readfield::bcd(bytes, 4, 4), 0xABCDu); // a digit A-F: read as hexadecimal
    EXPECT_EQ(readfield::bcd(bytes, 8, 2), 1234u);
    EXPECT_EQ(readfield::operatorNumber(bytes, 8), 1234);
    // Bytes 10 and 11 hold 12 A4; the digit A makes the operator number unreadable, where bcd
    // above would have read such a field as hexadecimal.
    EXPECT_FALSE(readfield::operatorNumber(bytes, 10));
    EXPECT_EQ(readfield::hundredths(bytes, 0), 12345);
    // hundredths refuses the ABCD field instead of falling back to hexadecimal as bcd does.
    EXPECT_FALSE(readfield::hundredths(bytes, 4));
    EXPECT_EQ(readfield::hundredths(bytes, 12), 123456);
}

// Each date is five BCD bytes: day, month, two-digit year, hour, minute. With 2026 as the current
// year, year 76 becomes 1976 and 75 becomes 2075, so two-digit years map into 1976 to 2075.
TEST(DownloadParsers, DatesFallInTheHundredYearsAroundNow) {
    const struct {
        const char* bytes;
        int currentYear;
        QDateTime expected;
    } cases[] = {
        {"0503241407", 2026, QDateTime(QDate(2024, 3, 5), QTime(14, 7))},
        {"3112762359", 2026, QDateTime(QDate(1976, 12, 31), QTime(23, 59))},
        {"0101750000", 2026, QDateTime(QDate(2075, 1, 1), QTime(0, 0))},
        {"2902240000", 2026, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readfield::dateTime(QByteArray::fromHex(c.bytes), 0, c.currentYear), c.expected)
            << c.bytes;
    // In order, these fail on day 32, month 13, hour 24, minute 60, day 00, 29 February of the
    // non-leap 2023, and a digit A in the year.
    for (const char* impossible : {"3202241200", "0113241200", "0503242400", "0503241260",
                                   "0000241200", "2902230000", "05032A1200"})
        EXPECT_FALSE(readfield::dateTime(QByteArray::fromHex(impossible), 0, 2026)) << impossible;
}

TEST(DownloadParsers, OperatorLogRecord) {
    // The operator number sits at offset 12, the date at offset 31 and the event kind at offset
    // 36.
    const QByteArray login =
        record(kOperatorLogBytes, {{12, "0007"}, {31, "0503241407"}, {36, "01"}});
    const auto event = parseOperatorEvent(login, 2026);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->operatorNumber, 7);
    EXPECT_EQ(event->time, QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    EXPECT_EQ(event->kind, 1);

    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"short", login.left(kOperatorLogBytes - 1)},
        {"operator digit A-F", record(kOperatorLogBytes, {{12, "00A7"}, {31, "0503241407"}})},
        {"impossible date", record(kOperatorLogBytes, {{12, "0007"}, {31, "3002241407"}})},
        {"empty", QByteArray()},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(parseOperatorEvent(r.bytes, 2026)) << r.what;
}

TEST(DownloadParsers, TransactionRecord) {
    // The weight 755 reads as 0.755. Per the expectation, the quantity at offset 18 is taken as
    // the binary 0x0102, not as BCD.
    const QByteArray bytes = record(
        kTransactionBytes,
        {{6, "00000042"}, {14, "00000755"}, {18, "0102"}, {20, "00000399"}, {24, "0503241407"}});
    const auto sale = parseSaleTransaction(bytes, 2026);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->plu, 42u);
    EXPECT_EQ(sale->weight, fixed("0.755"));
    EXPECT_EQ(sale->quantity, 0x0102);
    EXPECT_EQ(sale->amount, fixed("3.99"));
    EXPECT_EQ(sale->time, QDateTime(QDate(2024, 3, 5), QTime(14, 7)));

    // An amount with a digit A-F is stored as 0; the rest of the record stands.
    QByteArray badAmount = bytes;
    // Byte 21 lies inside the amount field at offsets 20 to 23, and 0x0B puts a digit B into it.
    badAmount[21] = '\x0B';
    const auto zero = parseSaleTransaction(badAmount, 2026);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->amount, Fixed4());
    EXPECT_EQ(zero->plu, 42u);

    EXPECT_FALSE(parseSaleTransaction(bytes.left(kTransactionBytes - 1), 2026));
    QByteArray badDate = bytes;
    // Byte 25 is the month of the date at offset 24. Setting it to 13 makes the date impossible,
    // and unlike a bad amount, that refuses the whole record.
    badDate[25] = '\x13';
    EXPECT_FALSE(parseSaleTransaction(badDate, 2026));
}

// What the download jobs hand to the sales data store: report records, running
// totals, single sales and operator events, as read from the devices.
#pragma once

#include "platform/fixed4.h"

#include <QDateTime>
#include <cstdint>

namespace zendra::catalogue {

// Totals of one PLU as a scale or labeller reports them (two halves summed).
struct SalesReportRecord {
    std::uint32_t plu = 0;
    std::int64_t count1 = 0;
    platform::Fixed4 weight1; // kg
    platform::Fixed4 amount1;
    std::int64_t count2 = 0;
    platform::Fixed4 weight2;
    platform::Fixed4 amount2;
};

// Running totals of one PLU since the device's last reset (packers).
struct RunningTotalsRecord {
    std::uint32_t plu = 0;
    std::int64_t count = 0;
    platform::Fixed4 weight; // kg
    platform::Fixed4 amount;
};

// One sale from a scale's transaction log.
struct SaleTransaction {
    std::uint32_t plu = 0;
    platform::Fixed4 weight; // kg
    std::uint16_t quantity = 0;
    platform::Fixed4 amount;
    QDateTime time;
};

// A sale with the device it was read from.
struct DeviceSale {
    int device = 0;
    SaleTransaction sale;
};

// An operator logging in (kind 1) or out (any other kind) on a scale.
struct OperatorEvent {
    int operatorNumber = 0;
    QDateTime time;
    int kind = 0;
    static constexpr int kLogIn = 1;
};

// One stored row of the sales totals (table Report).
struct ReportRow {
    QDate date;
    int device = 0;
    std::int64_t plu = 0;
    std::int64_t quantity = 0;
    platform::Fixed4 weight;
    platform::Fixed4 price;
    bool autoReport = false;
};

} // namespace zendra::catalogue

// The labeller's totals file (ttal.dat) and the totals command: one "RBAA" line
// per PLU with its counts, weights and amounts in thousandths. Pure functions,
// shared by the report job and the simulator.
#pragma once

#include "catalogue/sales/sales_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zendra::channels {

struct LabellerTotalsLine {
    std::uint32_t plu = 0;
    std::int64_t count = 0;
    std::int64_t weight = 0; // thousandths (grams of a kilogram)
    std::int64_t amount = 0; // thousandths
    std::int64_t count2 = 0;
    std::int64_t weight2 = 0;
    std::int64_t amount2 = 0;
    bool operator==(const LabellerTotalsLine&) const = default;
};

// One "RBAA" line: after "RBAA" the PLU number, then fields each introduced by a
// tab and one of the letters B C D E I J K L. nullopt for any other line and for
// a line whose PLU number or C/D/E value is missing, no whole number or beyond
// the bound of totals values (I, J, K count as 0 when missing; they too must be
// whole numbers within the bound when present).
std::optional<LabellerTotalsLine> parseLabellerTotalsLine(QByteArrayView line);

// Every totals line of a file, lines that cannot be read left out; `skipped`
// counts the "RBAA" lines that could not be read.
std::vector<LabellerTotalsLine> parseLabellerTotalsFile(QByteArrayView file,
                                                        int* skipped = nullptr);

// The line as the sales store takes it: weights and amounts divided by 1000.
catalogue::SalesReportRecord labellerSalesRecord(const LabellerTotalsLine& line);

// The line as the labeller writes it, without the line end.
QByteArray formatLabellerTotalsLine(const LabellerTotalsLine& line);

// "R3 01:" + the device number (at least two digits) + " TTAL.DAT RBA".
QByteArray labellerTotalsCommand(int deviceNumber);
// The device number of a totals command; nullopt when it is not one.
std::optional<int> deviceOfTotalsCommand(QByteArrayView command);

} // namespace zendra::channels

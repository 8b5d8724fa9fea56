// The labeller's totals file (what the totals program leaves in ttal.dat) on
// arbitrary bytes: every line read must come back the same when written again,
// and must reach the sales store's values without overflow, exactly scaled.
#include "channels/labeller/labeller_totals_file.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::channels;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    int skipped = 0;
    for (const LabellerTotalsLine& line : parseLabellerTotalsFile(file, &skipped)) {
        const auto again = parseLabellerTotalsLine(formatLabellerTotalsLine(line));
        if (!again || !(*again == line))
            __builtin_trap();
        // Thousandths to ten-thousandths; the store adds the two halves.
        const auto record = labellerSalesRecord(line);
        if (record.weight1.raw() != line.weight * 10 || record.amount1.raw() != line.amount * 10 ||
            record.weight2.raw() != line.weight2 * 10 || record.amount2.raw() != line.amount2 * 10)
            __builtin_trap();
        (void)(record.weight1 + record.weight2);
        (void)(record.amount1 + record.amount2);
        (void)(record.count1 + record.count2);
    }
    if (skipped < 0)
        __builtin_trap();
    (void)deviceOfTotalsCommand(file);
    return 0;
}

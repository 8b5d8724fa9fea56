// The labeller's totals file (what the totals program leaves in ttal.dat) on
// arbitrary bytes: every line read must come back the same when written again.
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
    }
    if (skipped < 0)
        __builtin_trap();
    (void)deviceOfTotalsCommand(file);
    return 0;
}

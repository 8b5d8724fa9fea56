// A labeller's totals file turned into the amounts and weights that are stored:
// every totals line read is converted the way the report job does it (the
// file's thousandths into four-decimal values), and the conversion must keep
// each value exactly.
#include "channels/labeller/labeller_totals_file.h"
#include "platform/fixed4.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::channels;
using zendra::platform::Fixed4;

namespace {

void checkConversion(std::int64_t thousandths) {
    const Fixed4 value = Fixed4::fromScaled(thousandths, 3);
    // Exact: ten ten-thousandths per thousandth.
    if (value.raw() / 10 != thousandths || value.raw() % 10 != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView file(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const LabellerTotalsLine& line : parseLabellerTotalsFile(file)) {
        checkConversion(line.weight);
        checkConversion(line.amount);
        checkConversion(line.weight2);
        checkConversion(line.amount2);
    }
    return 0;
}

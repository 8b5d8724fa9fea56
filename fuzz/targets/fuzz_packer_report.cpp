// Lines of a packer's report file, of any length and content.
#include "channels/packer/packer_report.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)zendra::channels::parsePackerReportLine(QByteArrayView(data, qsizetype(size)));
    return 0;
}

// The records a scale sends back (sales report, operator log, transactions), of
// any length and content.
#include "scalelink/download_parsers.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::scalelink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView record(data, qsizetype(size));
    (void)parseSalesReport(record);
    (void)parseOperatorEvent(record, 2026);
    (void)parseSaleTransaction(record, 2026);
    return 0;
}

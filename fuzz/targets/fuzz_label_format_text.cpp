// The label format text splitter: any text, as a label format file may hold.
#include "scalelink/reference_records_media.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::scalelink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)splitLabelFormatText(text);
    return 0;
}

// The monochrome BMP header reader on arbitrary bytes.
#include "catalogue/operations/bitmap_reader.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto bitmap = readMonochromeBitmapSize(file)) {
        // A size that reads must be positive in both directions; a zero or negative width or
        // height reaching the caller stops the run as a crash before the size checks.
        if (bitmap->width <= 0 || bitmap->height <= 0)
            __builtin_trap();
        (void)isValidLogoSize(*bitmap);
        (void)isValidPictureSize(*bitmap);
    }
    return 0;
}

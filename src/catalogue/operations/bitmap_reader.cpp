// Monochrome BMP header reader; see bitmap_reader.h.
#include "catalogue/operations/bitmap_reader.h"

#include <cstdint>

namespace zendra::catalogue {
namespace {

// 14 for the file header, 40 for the info header and 12 for the core header; 62 is 14 + 40 plus a
// two-entry palette of 4 bytes each.
constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
constexpr std::uint32_t kPixelDataOffset = 62;
constexpr std::uint16_t kBmType = 19778; // "BM" read little-endian

// Reads little-endian; the caller must keep at + 1 inside the array.
std::uint16_t readU16(const QByteArray& bytes, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

std::uint32_t readU32(const QByteArray& bytes, int at) {
    return static_cast<std::uint32_t>(readU16(bytes, at)) |
           (static_cast<std::uint32_t>(readU16(bytes, at + 2)) << 16);
}

std::int32_t readI32(const QByteArray& bytes, int at) {
    return static_cast<std::int32_t>(readU32(bytes, at));
}

} // namespace

std::optional<BitmapSize> readMonochromeBitmapSize(const QByteArray& file) {
    // Once the size is at least 54 bytes, every read below stays in range; the furthest one is the
    // compression field at bytes 30 to 33.
    if (file.size() < kFileHeaderSize + kInfoHeaderSize)
        return std::nullopt;
    if (readU16(file, 0) != kBmType || readU32(file, 10) != kPixelDataOffset)
        return std::nullopt;

    const int info = kFileHeaderSize;
    std::int64_t width = 0;
    std::int64_t height = 0;
    const std::uint32_t headerSize = readU32(file, info);
    const std::uint16_t bitsPerPixel = readU16(file, info + 14);
    const std::uint32_t compression = readU32(file, info + 16);
    // Any header size other than 12 is read in the 40-byte layout: signed 32-bit width at +4 and
    // height at +8, bit count at +14, compression at +16. The core form has 16-bit width and
    // height at +4 and +6 and its bit count at +10.
    if (headerSize != kCoreHeaderSize && bitsPerPixel == 1 && compression == 0) {
        width = readI32(file, info + 4);
        height = readI32(file, info + 8);
    } else if (headerSize == kCoreHeaderSize && readU16(file, info + 10) == 1) {
        width = readU16(file, info + 4);
        height = readU16(file, info + 6);
    } else {
        return std::nullopt;
    }
    // Top-down (negative height) and empty bitmaps are not what the devices take.
    if (width <= 0 || height <= 0)
        return std::nullopt;

    // Each row is padded to 32 bits; a truncated file would send garbage.
    const std::int64_t stride = ((width + 31) / 32) * 4;
    // 64-bit arithmetic keeps stride times height from overflowing. Example: width 128 gives (159
    // / 32) * 4 = 16 bytes per row; 64 rows need 62 + 1024 = 1086 bytes.
    if (file.size() < static_cast<std::int64_t>(kPixelDataOffset) + stride * height)
        return std::nullopt;
    // Both values are positive and came from fields of at most 32 bits, so they fit in int.
    return BitmapSize{static_cast<int>(width), static_cast<int>(height)};
}

bool isValidLogoSize(BitmapSize size) {
    return size.width == 128 && size.height == 64;
}

bool isValidPictureSize(BitmapSize size) {
    // Both limits are inclusive, so 64 x 264 is accepted.
    return size.width > 0 && size.width <= 64 && size.height > 0 && size.height <= 264;
}

} // namespace zendra::catalogue

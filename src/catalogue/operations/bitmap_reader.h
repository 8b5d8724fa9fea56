// Reads the header of a monochrome BMP file (logos and pictures sent to the scales)
// and says whether it is one and how large it is. Pure function of the file bytes:
// no file access, no database, callable from any thread. Hostile input must never
// read past the buffer.
#pragma once

#include <QByteArray>
#include <optional>

namespace zendra::catalogue {

struct BitmapSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const BitmapSize&, const BitmapSize&) = default;
};

// The size of a monochrome BMP, or nullopt when the bytes are not one: the file
// header must carry "BM" and pixel data offset 62, the info header must declare
// 1 bit per pixel without compression (or be the 12-byte core form with 1 bit per
// pixel), both dimensions must be positive and the pixel rows must be present.
std::optional<BitmapSize> readMonochromeBitmapSize(const QByteArray& file);

// A logo is exactly 128 x 64 pixels.
bool isValidLogoSize(BitmapSize size);
// A picture is at most 64 pixels wide and 264 high.
bool isValidPictureSize(BitmapSize size);

} // namespace zendra::catalogue

// Reference records made from stored files: logotype and picture bitmaps, the
// picture scroll programme and the ready-made label format records. Pure
// functions; nullopt when the input is broken or a value does not fit. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace zendra::scalelink {

// The pixel bytes of a monochrome bitmap file: everything after the headers and
// the palette, or exactly `wanted` bytes when it is not 0. nullopt when the
// headers are not a 1-bit bitmap or the data is short.
std::optional<QByteArray> bitmapPixels(const QByteArray& file, int wanted);

// Logotype (128 x 64 dots, pixels inverted); its head depends on the device type.
std::optional<QByteArray> logotypeRecord(const QByteArray& bitmapFile, int deviceType);
// Picture `number` (1..99), pixels as stored.
std::optional<QByteArray> pictureRecord(int number, const QByteArray& bitmapFile);

struct PictureScrollStep {
    std::int64_t picture = 0; // 0: empty step
    int type = 0;
    int time = 0;
    int colour = 0;
};
std::optional<QByteArray> pictureScrollRecord(const std::array<PictureScrollStep, 24>& steps);

// A label format file's text split into its records (8-digit key, 4-digit length,
// then the rest of the record), each sent as it stands. nullopt when the text does
// not split cleanly.
std::optional<std::vector<QByteArray>> splitLabelFormatText(const QString& text);

} // namespace zendra::scalelink

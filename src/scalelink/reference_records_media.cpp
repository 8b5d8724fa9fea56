// Bitmap, picture scroll and label format records.
#include "scalelink/reference_records_media.h"

#include "scalelink/plu_record.h"
#include "scalelink/record_text.h"

#include <QtEndian>

namespace zendra::scalelink {
namespace {

// Sizes of the standard bitmap file header and of the 40-byte and 12-byte info header forms.
constexpr int kFileHeader = 14;
constexpr int kInfoHeader = 40;
constexpr int kCoreHeader = 12;
// 128 x 64 one-bit dots: 128 * 64 / 8 = 1024 bytes.
constexpr int kLogoBytes = 1024;

// Unchecked little-endian reads; bitmapPixels first makes sure the file holds both headers.
quint32 le32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint16 le16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Flips every bit of every byte of the logo pixels.
QByteArray inverted(QByteArray bytes) {
    for (char& b : bytes)
        b = static_cast<char>(~static_cast<unsigned char>(b));
    return bytes;
}

} // namespace

std::optional<QByteArray> bitmapPixels(const QByteArray& file, int wanted) {
    if (file.size() < kFileHeader + kInfoHeader)
        return std::nullopt;
    const int info = kFileHeader;
    qsizetype start = 0;
    // Offsets 14 and 16 of the info header are the bit count and the compression. A 1-bit
    // uncompressed file's pixels start at 14 + 40 + 8 = 62, after a two-entry 4-byte palette. A
    // 12-byte header gives 14 + 12 + 6 = 32, after two 3-byte entries. The start is computed, not
    // read from the file's offset field.
    if (le16(file, info + 14) == 1 && le32(file, info + 16) == 0)
        start = kFileHeader + kInfoHeader + 8;
    else if (le32(file, info) == kCoreHeader)
        start = kFileHeader + kCoreHeader + 6;
    else
        return std::nullopt;
    if (start > file.size())
        return std::nullopt;
    // wanted 0 takes everything after the start, and needs at least one byte. Otherwise exactly
    // wanted bytes are taken and anything beyond is dropped.
    if (wanted == 0) {
        if (start == file.size())
            return std::nullopt;
        return file.mid(start);
    }
    if (file.size() - start < wanted)
        return std::nullopt;
    return file.mid(start, wanted);
}

std::optional<QByteArray> logotypeRecord(const QByteArray& bitmapFile, int deviceType) {
    const std::optional<QByteArray> pixels = bitmapPixels(bitmapFile, kLogoBytes);
    if (!pixels)
        return std::nullopt;
    // Types 5 and 6 get key 10000 and an extra type byte 16, giving 6 + 1 + 1024 = 1031 bytes; the
    // others get key 1 and 1030 bytes.
    const bool pictureFile = deviceType == 5 || deviceType == 6;
    RecordText out(kLogoBytes + 7);
    if (pictureFile)
        out.appendHead(10000, kLogoBytes + 7).appendU8(16);
    else
        out.appendHead(1, kLogoBytes + 6);
    out.appendText(inverted(*pixels));
    return out.take();
}

std::optional<QByteArray> pictureRecord(int number, const QByteArray& bitmapFile) {
    const std::optional<QByteArray> pixels = bitmapPixels(bitmapFile, 0);
    if (!pixels || number < 0 || number > 9999)
        return std::nullopt;
    // The 6 head bytes and the type byte 8 come before the pixels.
    const auto length = static_cast<int>(pixels->size()) + 7;
    if (length > kMaxRecordBytes)
        return std::nullopt;
    RecordText out(length);
    // The key is number * 10000, so 9999 gives 99990000, which still fits eight digits.
    out.appendHead(std::int64_t{number} * 10000, length).appendU8(8).appendText(*pixels);
    return out.take();
}

std::optional<QByteArray> pictureScrollRecord(const std::array<PictureScrollStep, 24>& steps) {
    RecordText out(270);
    out.appendHead(1, 270);
    for (int j = 0; j < 24; ++j) {
        PictureScrollStep step = steps[static_cast<std::size_t>(j)];
        // An empty step is written as all zeros, whatever its other columns hold.
        if (step.picture == 0)
            step = {};
        auto fits2 = [](int v) { return v >= 0 && v <= 99; };
        if (step.picture < 0 || step.picture > 99999999 || !fits2(step.type) || !fits2(step.time) ||
            !fits2(step.colour))
            return std::nullopt;
        // 270 bytes = 6 head + 24 steps of 11: step number and picture as BCD8, then type, time
        // and colour as BCD2.
        out.appendBCD8(j + 1).appendBCD8(step.picture);
        out.appendBCD2(step.type).appendBCD2(step.time).appendBCD2(step.colour);
    }
    return out.take();
}

std::optional<std::vector<QByteArray>> splitLabelFormatText(const QString& text) {
    // Line breaks are removed and outer whitespace trimmed; an empty text gives an empty list.
    QByteArray digits = text.toLatin1();
    digits.replace('\r', QByteArray()).replace('\n', QByteArray());
    digits = digits.trimmed();
    std::vector<QByteArray> records;
    qsizetype at = 0;
    while (at < digits.size()) {
        // Digits 9 to 12 of the remaining text hold the record's length in bytes, so a length of
        // 001E is 30 bytes, or 60 digits. A length below 6, shorter than its own head, or a
        // truncated last record rejects the whole text.
        const std::optional<int> length = recordTextLength(digits.mid(at, 12));
        if (!length || *length < 6)
            return std::nullopt;
        const qsizetype size = qsizetype{*length} * 2;
        if (at + size > digits.size())
            return std::nullopt;
        records.push_back(digits.mid(at, size));
        at += size;
    }
    return records;
}

} // namespace zendra::scalelink

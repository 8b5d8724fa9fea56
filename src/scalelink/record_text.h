// Record text of the scale link: a write record is built as ASCII hexadecimal digits,
// two per byte, most significant first, and only turned into bytes when its packet is
// made. Field forms: BCD (decimal digits, packed two per byte), U16/U8 (binary,
// big-endian), TEXT (each byte as two upper-case digits), HEX (digits copied as given).
// A number wider than its field produces more digits; builders keep values in range.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace zendra::scalelink {

class RecordText {
public:
    RecordText() = default;
    // Reserves room for a record of about this many bytes (two digits per byte).
    explicit RecordText(qsizetype expectedBytes) { digits_.reserve(expectedBytes * 2); }

    // Key (BCD8) and total length in bytes (U16), the head of every keyed record.
    RecordText& appendHead(std::int64_t key, int lengthBytes);

    RecordText& appendBCD8(std::int64_t value) { return appendDecimal(value, 8); }
    RecordText& appendBCD6(std::int64_t value) { return appendDecimal(value, 6); }
    RecordText& appendBCD4(std::int64_t value) { return appendDecimal(value, 4); }
    RecordText& appendBCD2(std::int64_t value) { return appendDecimal(value, 2); }
    RecordText& appendU16(std::uint32_t value) { return appendHexNumber(value, 4); }
    RecordText& appendU8(std::uint32_t value) { return appendHexNumber(value, 2); }
    // The number as "%<width>.<width>x" (used where a layout writes hex in a BCD slot).
    RecordText& appendHexNumber(std::uint32_t value, int width);
    // The number as "%<width>.<width>d".
    RecordText& appendDecimal(std::int64_t value, int width);
    // TEXT(n): every byte as two upper-case hexadecimal digits.
    RecordText& appendText(const QByteArray& bytes);
    // TEXT(width): the bytes cut or filled up with `fill` to exactly `width` bytes.
    RecordText& appendTextFixed(const QByteArray& bytes, int width, char fill);
    // HEX(n): digits that are already the record text of n bytes.
    RecordText& appendHex(const QByteArray& digits);
    RecordText& appendHex(const char* digits);

    // Overwrites the U16 length field of the head (digits 9 to 12).
    void setLengthField(int lengthBytes);

    // Empties the text but keeps its buffer, for builders that reuse one.
    void clear() { digits_.resize(0); }

    const QByteArray& digits() const { return digits_; }
    QByteArray take() { return std::move(digits_); }
    qsizetype sizeInBytes() const { return digits_.size() / 2; }

private:
    // Appends buffer[count - 1] down to buffer[0].
    RecordText& appendReversed(const char* buffer, int count);

    QByteArray digits_;
};

// Bytes of a record text: "A"-"F"/"a"-"f" are the nibbles 10 to 15, "0"-"9" their value,
// any other character the nibble 0. A missing last digit reads as 0.
QByteArray recordTextToBytes(const QByteArray& digits);

// Digits 1 to 8 read as a decimal number (the record's key); nullopt when they are not
// eight decimal digits.
std::optional<std::int64_t> recordTextKey(const QByteArray& digits);

// Digits 9 to 12 read as the U16 length field; nullopt when absent or not hexadecimal.
std::optional<int> recordTextLength(const QByteArray& digits);

} // namespace zendra::scalelink

// Record text builder and its conversion to bytes.
#include "scalelink/record_text.h"

namespace zendra::scalelink {
namespace {

// Upper-case digits are used for text bytes, lower-case for numbers and the length field.
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

// Any other character counts as 0, so recordTextToBytes never rejects input.
int nibble(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Returns -1 for a non-hex character, so a caller can reject the text.
int strictHex(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
        return nibble(c);
    return -1;
}

} // namespace

// Digits are produced least significant first and copied here in reverse. For example buffer "321"
// with count 3 appends "123".
RecordText& RecordText::appendReversed(const char* buffer, int count) {
    // One append per field: appending digit by digit costs a capacity check each.
    const qsizetype at = digits_.size();
    digits_.resize(at + count);
    char* out = digits_.data() + at;
    while (count > 0)
        *out++ = buffer[--count];
    return *this;
}

// recordTextKey and recordTextLength read the head back from digits 0–7 and 8–11; setLengthField
// rewrites 8–11 later.
RecordText& RecordText::appendHead(std::int64_t key, int lengthBytes) {
    appendBCD8(key);
    return appendU16(static_cast<std::uint32_t>(lengthBytes));
}

RecordText& RecordText::appendDecimal(std::int64_t value, int width) {
    // Same text as printf("%<w>.<w>d"): at least `width` digits, a sign before them.
    char buffer[32];
    int n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN from overflowing. Example: -42 with width 4
    // builds "24", pads to "2400", adds '-' and reverses to "-0042".
    auto magnitude = negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(value)
                              : static_cast<std::uint64_t>(value);
    do {
        buffer[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The 30 cap leaves room for the sign in the 32-char buffer.
    while (n < width && n < 30)
        buffer[n++] = '0';
    if (negative)
        buffer[n++] = '-';
    return appendReversed(buffer, n);
}

RecordText& RecordText::appendHexNumber(std::uint32_t value, int width) {
    char buffer[16];
    int n = 0;
    // Example: 0x1F with width 4 builds "f1", pads to "f100" and appends "001f".
    do {
        buffer[n++] = kLowerDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < width && n < 16)
        buffer[n++] = '0';
    return appendReversed(buffer, n);
}

// Each byte becomes two upper-case digits, for example 'A' (0x41) becomes "41".
RecordText& RecordText::appendText(const QByteArray& bytes) {
    const qsizetype at = digits_.size();
    digits_.resize(at + 2 * bytes.size());
    char* out = digits_.data() + at;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = kUpperDigits[b >> 4];
        *out++ = kUpperDigits[b & 0xF];
    }
    return *this;
}

// The text is cut to `width` bytes, then padded with `fill`. For example "ABC" with width 5 gives
// "414243" followed by two fill bytes.
RecordText& RecordText::appendTextFixed(const QByteArray& bytes, int width, char fill) {
    appendText(bytes.left(width));
    if (bytes.size() >= width)
        return *this;
    const auto f = static_cast<unsigned char>(fill);
    const qsizetype at = digits_.size();
    const qsizetype fillBytes = width - bytes.size();
    digits_.resize(at + 2 * fillBytes);
    char* out = digits_.data() + at;
    for (qsizetype i = 0; i < fillBytes; ++i) {
        *out++ = kUpperDigits[f >> 4];
        *out++ = kUpperDigits[f & 0xF];
    }
    return *this;
}

RecordText& RecordText::appendHex(const QByteArray& digits) {
    // The digits are appended unchecked.
    digits_.append(digits);
    return *this;
}

RecordText& RecordText::appendHex(const char* digits) {
    digits_.append(digits);
    return *this;
}

// Digits 8–11 are rewritten with the lowest nibble at 11, and only the low 16 bits are kept. For
// example 300 gives "012c". Nothing is written before the head exists.
void RecordText::setLengthField(int lengthBytes) {
    if (digits_.size() < 12)
        return;
    auto value = static_cast<std::uint32_t>(lengthBytes);
    for (int i = 11; i >= 8; --i) {
        digits_[i] = kLowerDigits[value & 0xF];
        value >>= 4;
    }
}

// With an odd digit count the last digit becomes a high nibble: "ABC" gives 0xAB 0xC0.
QByteArray recordTextToBytes(const QByteArray& digits) {
    QByteArray bytes((digits.size() + 1) / 2, '\0');
    const char* in = digits.constData();
    char* out = bytes.data();
    const qsizetype pairs = digits.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i)
        out[i] = static_cast<char>((nibble(in[2 * i]) << 4) | nibble(in[2 * i + 1]));
    if (digits.size() % 2 != 0)
        out[pairs] = static_cast<char>(nibble(in[digits.size() - 1]) << 4);
    return bytes;
}

// The key must be exactly 8 decimal digits; any other character gives nullopt.
std::optional<std::int64_t> recordTextKey(const QByteArray& digits) {
    if (digits.size() < 8)
        return std::nullopt;
    std::int64_t key = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        key = key * 10 + (c - '0');
    }
    return key;
}

std::optional<int> recordTextLength(const QByteArray& digits) {
    if (digits.size() < 12)
        return std::nullopt;
    int length = 0;
    for (int i = 8; i < 12; ++i) {
        // Unlike recordTextToBytes, a non-hex digit here rejects the length.
        const int n = strictHex(digits[i]);
        if (n < 0)
            return std::nullopt;
        length = length * 16 + n;
    }
    return length;
}

} // namespace zendra::scalelink

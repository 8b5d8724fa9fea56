// Write packet making (see link_packet.h).
#include "scalelink/link_packet.h"

#include "scalelink/link_files.h"

#include <algorithm>
#include <cstring>

namespace zendra::scalelink {
namespace {

// Stricter than nibbleOf, which reads any other character as 0, so a length field with a non-hex
// character is rejected rather than misread.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

std::optional<std::size_t> makeWritePacket(const QByteArray& recordText, std::uint8_t file,
                                           bool lengthFromDigits, std::span<std::uint8_t> buffer) {
    std::size_t length = 0;
    if (lengthFromDigits) {
        // Every two digits make one byte and an odd last digit is dropped: 13 digits give a length
        // of 6.
        length = std::size_t(recordText.size()) / 2;
    } else {
        if (recordText.size() < 12)
            return std::nullopt;
        // Characters 8 to 11 hold the record length in hex, high digit first: "001A" gives 26
        // bytes.
        for (int i = 8; i < 12; ++i) {
            if (!isHexDigit(recordText[i]))
                return std::nullopt;
            length = length * 16 + nibbleOf(recordText[i]);
        }
        // A record always holds its own key and length field.
        if (length < 6)
            return std::nullopt;
    }
    // Two bytes of command and file head; with the 10241-byte buffer a record may be at most 10239
    // bytes.
    const std::size_t packetSize = length + 2;
    if (length == 0 || packetSize > buffer.size())
        return std::nullopt;

    std::uint8_t* out = buffer.data();
    out[0] = kCommandWrite;
    out[1] = file;
    // Fields the catalogue has no data for lengthen the record without digits: the
    // missing tail goes out as zero bytes.
    std::memset(out + 2, 0, length);
    const char* digits = recordText.constData();
    // The text may be shorter than its length field: a 20-character text with length 16 fills 10
    // bytes and leaves the last 6 zero.
    const std::size_t available = std::min(length, (std::size_t(recordText.size()) + 1) / 2);
    for (std::size_t i = 0; i < available; ++i) {
        const std::size_t at = 2 * i;
        const std::uint8_t high = nibbleOf(digits[at]);
        const std::uint8_t low =
            at + 1 < std::size_t(recordText.size()) ? nibbleOf(digits[at + 1]) : 0;
        out[2 + i] = std::uint8_t(high << 4 | low);
    }
    return packetSize;
}

ReadAnswer readAnswer(std::span<const std::uint8_t> answer,
                      std::optional<std::uint32_t> previousKey) {
    if (answer.empty())
        return {};
    if (isEndMark(answer[0]))
        return {ReadAnswer::Kind::EndOfFile, std::nullopt};
    // Too short to hold a key, so it counts as a record but can never be recognised as a repeat.
    if (answer.size() < 4)
        return {ReadAnswer::Kind::Record, std::nullopt};
    const std::uint32_t key = std::uint32_t(answer[0]) << 24 | std::uint32_t(answer[1]) << 16 |
                              std::uint32_t(answer[2]) << 8 | std::uint32_t(answer[3]);
    // With no previousKey the comparison is false, so a first record of four or more bytes always
    // comes back as Record.
    return {key == previousKey ? ReadAnswer::Kind::Repeated : ReadAnswer::Kind::Record, key};
}

} // namespace zendra::scalelink

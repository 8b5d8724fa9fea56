// Write packets of the scale link made from record texts: 0xF1, the file number,
// then the record's bytes read two hex digits at a time, exactly as long as the
// record's length field says (the clock record has none: its digits count). And
// what the scale's answer to a read request says.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zendra::scalelink {

// Command head plus the largest record.
inline constexpr std::size_t kPacketBufferSize = 10241;
// The largest answer to a read request.
inline constexpr std::size_t kMaxReadAnswer = 10240;

// Value of one hex digit; anything but 0-9, A-F and a-f counts as 0.
inline std::uint8_t nibbleOf(char digit) {
    if (digit >= '0' && digit <= '9')
        return std::uint8_t(digit - '0');
    if (digit >= 'A' && digit <= 'F')
        return std::uint8_t(digit - 'A' + 10);
    if (digit >= 'a' && digit <= 'f')
        return std::uint8_t(digit - 'a' + 10);
    return 0;
}

// Writes the packet into `buffer` and returns its size; nullopt when the text
// cannot be read (no length field, a length shorter than key plus length) or the
// packet would not fit the buffer.
std::optional<std::size_t> makeWritePacket(const QByteArray& recordText, std::uint8_t file,
                                           bool lengthFromDigits, std::span<std::uint8_t> buffer);

// Answers to a read request that mean "no further record".
inline bool isEndMark(std::uint8_t byte) {
    return byte == 0xE1 || byte == 0xE2 || byte == 0xE3;
}

struct ReadAnswer {
    enum class Kind {
        Record,    // a record; its bytes are the whole answer
        EndOfFile, // an end mark
        Empty,     // nothing came
        Repeated,  // the record read before again: read on, it would come for ever
    };
    Kind kind = Kind::Empty;
    // The record's key (its first four bytes, high first); nullopt when the
    // answer is shorter.
    std::optional<std::uint32_t> key;
};

// What one answer to a read request says; `previousKey` is the key of the
// record read before it in this file, if any.
ReadAnswer readAnswer(std::span<const std::uint8_t> answer,
                      std::optional<std::uint32_t> previousKey);

} // namespace zendra::scalelink

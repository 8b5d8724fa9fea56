// Labeller link bytes (see labeller_frame.h).
#include "channels/labeller/labeller_frame.h"

#include <array>

namespace zendra::channels {
namespace {

// Builds the 256-entry reflected table at compile time: each byte value is shifted right eight
// times, with 0xA001 XORed in whenever a 1 bit drops out.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = std::uint16_t(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
        table[byte] = crc;
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

} // namespace

// Takes one byte per step through the table, starting from 0 with no final inversion, so an empty
// view gives 0.
std::uint16_t crc16Arc(QByteArrayView bytes) {
    std::uint16_t crc = 0;
    for (const char c : bytes)
        crc = std::uint16_t((crc >> 8) ^ kCrcTable[(crc ^ std::uint8_t(c)) & 0xFF]);
    return crc;
}

QByteArray labellerEnquiry() {
    const char bytes[] = {labeller::kEot, 'a', 'a', labeller::kEnq};
    return QByteArray(bytes, sizeof bytes);
}

void buildLabellerFrame(QByteArray& out, QByteArrayView record, int sequence, bool last) {
    out.resize(0); // keeps the allocation, unlike clear()
    out.append(labeller::kStx);
    out.append("aa", 2);
    // The sequence wraps at 100 and is always sent as two digits: 123 is sent as "23" and 5 as
    // "05".
    const int number = sequence % labeller::kSequenceModulo;
    out.append(char('0' + number / 10));
    out.append(char('0' + number % 10));
    out.append(record.first(std::min<qsizetype>(record.size(), labeller::kMaxRecordText)));
    out.append(last ? labeller::kEtx : labeller::kEtb);
    // sliced(1) leaves out STX, so the CRC covers "aa", the two digits, the text and the closing
    // ETX or ETB.
    const std::uint16_t crc = crc16Arc(QByteArrayView(out).sliced(1));
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
}

LinkEvent linkEventFromBytes(QByteArrayView received) {
    // Only the last byte counts, so a block that ends in ACK after stray bytes is taken as Ack.
    switch (received.back()) {
    case labeller::kEot:
        return LinkEvent::Eot;
    case labeller::kAck:
        return LinkEvent::Ack;
    case labeller::kWait:
        return LinkEvent::Wait;
    default:
        return LinkEvent::Nak;
    }
}

} // namespace zendra::channels

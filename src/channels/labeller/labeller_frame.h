// The bytes of the labeller link: control bytes, the CRC of a frame, the frame of
// one command record, and the link event a block of received bytes stands for.
// Pure functions, shared by the upload job, the simulator and the benchmark.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

namespace zendra::channels {

namespace labeller {
inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kEot = 0x04;
inline constexpr char kEnq = 0x05;
inline constexpr char kAck = 0x06;
inline constexpr char kWait = 0x13;
inline constexpr char kNak = 0x15;
inline constexpr char kEtb = 0x17;
inline constexpr std::uint16_t kPort = 10001;
// Longer record texts are cut: the labeller's frame buffer holds 256 bytes before the CRC.
inline constexpr int kMaxRecordText = 250;
inline constexpr int kSequenceModulo = 100;
} // namespace labeller

// One command record of a labeller session and the PLU that its frame marks as
// sent to the labeller (0: none).
struct LabellerRecord {
    QByteArray text;
    std::uint32_t markPlu = 0;
};

// What the link protocol reacts to.
enum class LinkEvent { Ack, Nak, Wait, Eot, WaitBreak, TimeOut };

// CRC-16/ARC: polynomial 0x8005 bit-reversed (0xA001), initial value 0, no final
// inversion.
std::uint16_t crc16Arc(QByteArrayView bytes);

// EOT "aa" ENQ: asks the labeller to take a session.
QByteArray labellerEnquiry();

// Replaces `out` with the frame of one record: STX "aa", the sequence number as two
// digits, the record text (at most 250 bytes), ETX for the last record or ETB, then
// the CRC of everything after STX, low byte first. Reuses `out`'s capacity.
void buildLabellerFrame(QByteArray& out, QByteArrayView record, int sequence, bool last);

// The one event a received block stands for: its last byte decides (EOT, ACK,
// WAIT, anything else NAK). `received` must not be empty.
LinkEvent linkEventFromBytes(QByteArrayView received);

} // namespace zendra::channels

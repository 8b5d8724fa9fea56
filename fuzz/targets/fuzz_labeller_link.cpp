// One labeller session driven by arbitrary answers: blocks of received bytes
// (each one event, decided by its last byte) and time-outs at arbitrary moments.
// Every frame sent must carry the record it names with a correct CRC, nothing
// is sent after the end, and a labeller that falls silent ends the session.
//
// Input: the record count (low three bits of the first byte) and each record's
// text (a length byte and that many bytes), then steps: a byte whose low bit
// picks a block of received bytes (the other bits its length) or a time-out (the
// other bits how far the clock moves, in quarter seconds).
#include "channels/labeller/labeller_link_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace zendra::channels;
using Protocol = LabellerLinkProtocol;

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A frame: STX, "aa", two sequence digits, the record text (cut at 250 bytes),
// ETB or ETX, and the CRC of all after STX, low byte first.
void checkFrame(const Protocol::Step& step, const std::vector<LabellerRecord>& records,
                int sequence) {
    check(step.frameIndex >= 0 && std::size_t(step.frameIndex) < records.size());
    const QByteArrayView frame = step.send;
    const QByteArray& text = records[std::size_t(step.frameIndex)].text;
    const qsizetype textSize = std::min<qsizetype>(text.size(), labeller::kMaxRecordText);
    check(frame.size() == textSize + 8);
    check(frame[0] == labeller::kStx && frame.sliced(1, 2) == "aa");
    check(frame[3] == char('0' + sequence / 10) && frame[4] == char('0' + sequence % 10));
    check(frame.sliced(5, textSize) == QByteArrayView(text).first(textSize));
    const bool last = std::size_t(step.frameIndex) + 1 == records.size();
    check(frame[5 + textSize] == (last ? labeller::kEtx : labeller::kEtb));
    const std::uint16_t crc = crc16Arc(frame.sliced(1, textSize + 5));
    check(std::uint8_t(frame[6 + textSize]) == (crc & 0xFF) &&
          std::uint8_t(frame[7 + textSize]) == crc >> 8);
}

void checkStep(const Protocol& protocol, const Protocol::Step& step,
               const std::vector<LabellerRecord>& records) {
    if (step.frameIndex >= 0)
        checkFrame(step, records, protocol.sequence());
    if (step.end != Protocol::End::None)
        check(protocol.ended());
    if (step.end == Protocol::End::Success)
        check(step.send == QByteArrayView("\x04", 1) && !step.protocolError);
    check(protocol.phase() >= 0 && protocol.phase() <= 2);
    check(protocol.sequence() >= 0 && protocol.sequence() < labeller::kSequenceModulo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    if (input.empty())
        return 0;
    const std::size_t count = input[0] & 7;
    input = input.subspan(1);
    std::vector<LabellerRecord> records;
    for (std::size_t i = 0; i < count && !input.empty(); ++i) {
        const std::size_t length = std::min<std::size_t>(input[0], input.size() - 1);
        records.push_back(
            {QByteArray(reinterpret_cast<const char*>(input.data() + 1), qsizetype(length)), 0});
        input = input.subspan(1 + length);
    }

    Protocol protocol(
        records, LinkTimings{std::chrono::milliseconds(3000), std::chrono::milliseconds(20000)});
    auto now = Protocol::TimePoint{} + std::chrono::hours(1);
    Protocol::Step step = protocol.start(now);
    checkStep(protocol, step, records);
    while (!input.empty() && !protocol.ended()) {
        const std::uint8_t pick = input[0];
        input = input.subspan(1);
        if (pick & 1) {
            const std::size_t length = std::min<std::size_t>(pick >> 1, input.size());
            if (length == 0)
                continue;
            const QByteArrayView block(reinterpret_cast<const char*>(input.data()),
                                       qsizetype(length));
            input = input.subspan(length);
            step = protocol.onEvent(linkEventFromBytes(block), now);
        } else {
            now += std::chrono::milliseconds(250) * (pick >> 1);
            step = protocol.onDeadline(now);
        }
        checkStep(protocol, step, records);
    }
    // A labeller that says nothing more: the session ends through its time-outs.
    for (int i = 0; i < 1000 && !protocol.ended(); ++i) {
        now = std::max(now, protocol.deadline());
        step = protocol.onDeadline(now);
        checkStep(protocol, step, records);
    }
    check(protocol.ended());
    step = protocol.onEvent(LinkEvent::Ack, now);
    check(step.send.isEmpty() && step.end == Protocol::End::None);
    return 0;
}

// Answers of a scale to the read requests of one file, of any length and
// content: each answer is taken apart the way the scale link does (end mark,
// record key, the same record again), and each record then goes to the parsers
// of what was read.
//
// Input: answers one after the other, each a two-byte length (high first, cut
// to the largest answer a read takes) and that many bytes.
#include "scalelink/download_parsers.h"
#include "scalelink/link_packet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using namespace zendra::scalelink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> input(data, size);
    std::optional<std::uint32_t> previousKey;
    while (input.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(
            {std::size_t(input[0]) << 8 | input[1], kMaxReadAnswer, input.size() - 2});
        const std::span<const std::uint8_t> answer = input.subspan(2, length);
        input = input.subspan(2 + length);

        const ReadAnswer read = readAnswer(answer, previousKey);
        switch (read.kind) {
        case ReadAnswer::Kind::Empty:
            if (!answer.empty())
                __builtin_trap();
            return 0;
        case ReadAnswer::Kind::EndOfFile:
            if (answer.empty() || !isEndMark(answer[0]))
                __builtin_trap();
            return 0;
        case ReadAnswer::Kind::Repeated:
            if (!read.key || read.key != previousKey)
                __builtin_trap();
            return 0;
        case ReadAnswer::Kind::Record:
            break;
        }
        if (answer.empty() || isEndMark(answer[0]) ||
            (answer.size() >= 4) != read.key.has_value() || (read.key && read.key == previousKey))
            __builtin_trap();
        const QByteArrayView record(reinterpret_cast<const char*>(answer.data()),
                                    qsizetype(answer.size()));
        (void)parseSalesReport(record);
        (void)parseOperatorEvent(record, 2026);
        (void)parseSaleTransaction(record, 2026);
        // As the link keeps it: a short record leaves the key as it was (0 at first).
        previousKey = read.key.value_or(previousKey.value_or(0));
    }
    return 0;
}

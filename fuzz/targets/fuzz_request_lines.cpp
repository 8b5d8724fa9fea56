// Lines that reach the request socket from other processes, and reply lines a
// client reads back: a name is taken only as printable ASCII of at most 128
// bytes, and taking it again gives the same name.
//
// Input: lines separated by line feeds.
#include "platform/request_socket.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArrayView rest(reinterpret_cast<const char*>(data), qsizetype(size));
    while (true) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        if (const std::optional<QString> name = requestNameFromLine(line)) {
            if (name->isEmpty() || name->size() > 128)
                __builtin_trap();
            for (QChar c : *name) {
                if (c.unicode() < 0x21 || c.unicode() > 0x7E)
                    __builtin_trap();
            }
            if (requestNameFromLine(name->toLatin1()) != name)
                __builtin_trap();
        }
        const SendResult result = sendResultFromReply(line);
        if ((result == SendResult::Sent) != (line == "OK") ||
            (result == SendResult::Busy) != (line == "BUSY") ||
            (result != SendResult::Sent && result != SendResult::Busy &&
             result != SendResult::Rejected))
            __builtin_trap();
        if (end < 0)
            return 0;
        rest = rest.sliced(end + 1);
    }
}

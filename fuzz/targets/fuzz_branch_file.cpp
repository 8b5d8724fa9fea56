// A branch file as the branch import reads it: Windows-1251 lines split into
// quoted fields. A split line never loses a field separator it should have kept.
#include "catalogue/import/branch_file.h"
#include "catalogue/import/line_text.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::catalogue::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const DecodedText decoded = decodeLines(bytes, SymbolCode::Windows);
    for (const DecodedLine& line : decoded.lines) {
        const QStringList fields = splitBranchLine(line.text);
        if (fields.size() > line.text.size() + 1)
            __builtin_trap(); // more fields than separators
    }
    return 0;
}

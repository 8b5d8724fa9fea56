// Every exchange-file format and encoding on arbitrary bytes: the first byte picks
// the format, the encoding and the optional fields, the rest is the file.
#include "catalogue/import/format_parser.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::catalogue::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t pick = data[0];
    const std::uint8_t flags = data[1];
    ParseOptions options;
    options.format = ImportFormat(pick % 6);
    options.encoding = SymbolCode((pick / 6) % 3);
    options.separator = (pick & 0x80) ? QLatin1Char(';') : QLatin1Char(',');
    options.ingredientsInPlu = flags & 1;
    options.sellTimeField = flags & 2;
    options.barcodeFormatField = flags & 4;
    options.labelFormatField = flags & 8;
    options.groupPrefix = flags & 16;
    const auto parser = makeFormatParser(options);
    if (!parser)
        __builtin_trap(); // every format number above exists
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    (void)parser->parse(bytes);
    return 0;
}

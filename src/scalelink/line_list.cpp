// Line list encoding shared by the PLU record and the reference records.
#include "scalelink/line_list.h"

#include <array>

namespace zendra::scalelink {
namespace {

constexpr char kMoreLines = 0x0D;
constexpr char kLastLine = 0x0C;
// Texts past the sixteenth are ignored without notice.
constexpr int kMaxLines = 16;

struct Line {
    QString text;
    int font = 0;
    char terminator = kLastLine;
};

// A position without a font code uses font 0.
int fontAt(std::span<const int> fonts, qsizetype index) {
    return index < static_cast<qsizetype>(fonts.size()) ? fonts[index] : 0;
}

} // namespace

std::optional<int> appendLineList(RecordText& out, std::span<const QString> texts,
                                  std::span<const int> fonts, EmptyLineRule rule,
                                  const TextEncoding& encode) {
    const QString blank(QLatin1Char(' '));
    std::array<Line, kMaxLines> lines;
    int count = 0;
    const int total = static_cast<int>(std::min<qsizetype>(texts.size(), kMaxLines));
    // Only the first text is replaced by a blank when empty, which guarantees at least one line
    // under UpToFirstEmpty, GapFilling and Skipping. Compacting and the nextFilled check read
    // texts directly instead.
    auto textAt = [&](int i) -> const QString& {
        return i == 0 && texts[0].isEmpty() ? blank : texts[i];
    };

    switch (rule) {
    case EmptyLineRule::UpToFirstEmpty:
        // {"A", "", "B"} gives the single line "A".
        for (int i = 0; i < total && !textAt(i).isEmpty(); ++i)
            lines[count++] = {textAt(i), fontAt(fonts, i)};
        break;
    case EmptyLineRule::GapFilling: {
        // last starts at 0, so an all-empty list still yields the first line as a blank. {"A", "",
        // "B", ""} gives A, blank, B.
        int last = 0;
        for (int i = 0; i < total; ++i)
            if (!textAt(i).isEmpty())
                last = i;
        for (int i = 0; i <= last && i < total; ++i)
            lines[count++] = {textAt(i).isEmpty() ? blank : textAt(i), fontAt(fonts, i)};
        break;
    }
    case EmptyLineRule::Skipping:
        for (int i = 0; i < total; ++i) {
            if (textAt(i).isEmpty())
                continue;
            // The raw next text decides: for {"A", "", "B"}, both A and B end with 0x0C, while "A"
            // before "B" would end with 0x0D.
            const bool nextFilled = i + 1 < total && !texts[i + 1].isEmpty();
            lines[count++] = {textAt(i), fontAt(fonts, i), nextFilled ? kMoreLines : kLastLine};
        }
        break;
    case EmptyLineRule::Compacting: {
        for (int i = 0; i < total; ++i)
            if (!texts[i].isEmpty()) {
                // Fonts follow the output position, not the source one: {"", "B"} with fonts {1,
                // 2} sends B in font 1.
                lines[count] = {texts[i], fontAt(fonts, count)};
                ++count;
            }
        if (count == 0)
            lines[count++] = {blank, fontAt(fonts, 0)};
        break;
    }
    }

    // Skipping has already chosen its terminators from the gaps, so only the other rules are set
    // here from list position.
    if (rule != EmptyLineRule::Skipping)
        for (int i = 0; i < count; ++i)
            lines[i].terminator = i + 1 < count ? kMoreLines : kLastLine;

    int bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray encoded = encode(lines[i].text);
        // The length goes out as one byte. When a line is too long, the lines before it are
        // already in `out`.
        if (encoded.size() > 255)
            return std::nullopt;
        out.appendU8(static_cast<std::uint32_t>(lines[i].font) & 0xFF);
        out.appendU8(static_cast<std::uint32_t>(encoded.size()));
        out.appendText(encoded);
        out.appendHexNumber(static_cast<std::uint32_t>(lines[i].terminator), 2);
        // One font byte, one length byte and the terminator come with each line, so "ABC" takes 6.
        bytes += static_cast<int>(encoded.size()) + 3;
    }
    return bytes;
}

} // namespace zendra::scalelink

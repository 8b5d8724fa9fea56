// Escaping of control characters (see printable_text.h).
#include "platform/printable_text.h"

#include <algorithm>

namespace zendra::platform {
namespace {

bool isControl(char16_t c) {
    // C0 controls, DEL and the C1 range 0x80 to 0x9F; each UTF-16 unit is tested alone, so
    // surrogate halves pass as plain.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Characters that terminals and log viewers act on although they are not controls.
bool isLayoutChanging(char16_t c) {
    return c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString hex(char16_t c, int width) {
    // Lowercase hex padded with zeros: ESC (0x1B) at width 2 gives "1b", U+202E at width 4 gives
    // "202e".
    return QString::number(c, 16).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString printableText(QStringView text) {
    const auto plain = [](QChar c) {
        return !isControl(c.unicode()) && !isLayoutChanging(c.unicode());
    };
    // Text with nothing to escape is returned as a copy without the per-character loop.
    if (std::all_of(text.begin(), text.end(), plain))
        return text.toString();
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isControl(u))
            result += QStringLiteral("\\x") + hex(u, 2);
        else if (isLayoutChanging(u))
            result += QStringLiteral("\\u{") + hex(u, 4) + QLatin1Char('}');
        else
            result += c;
    }
    return result;
}

} // namespace zendra::platform

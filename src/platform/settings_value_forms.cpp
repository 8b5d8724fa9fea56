// Recognition of streamed value forms in a settings file; see settings_value_forms.h.
#include "platform/settings_value_forms.h"

#include <QStringView>

#include <cstdint>
#include <string>

namespace zendra::platform {
namespace {

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool isOctal(char ch) {
    return ch >= '0' && ch <= '7';
}

char16_t namedEscape(char ch) {
    switch (ch) {
    case 'a':
        return u'\a';
    case 'b':
        return u'\b';
    case 'f':
        return u'\f';
    case 'n':
        return u'\n';
    case 'r':
        return u'\r';
    case 't':
        return u'\t';
    case 'v':
        return u'\v';
    case '"':
        return u'"';
    case '?':
        return u'?';
    case '\'':
        return u'\'';
    case '\\':
        return u'\\';
    default:
        return 0;
    }
}

// Stands for a "=" or "," outside quotes: where a value or a list item begins.
constexpr char16_t kItemStart = u'\uE000';

// Appends what an escape at `i` (just after its backslash) stands for and moves
// `i` past it. Escapes wrap at 16 bits like the library's.
void resolveEscape(QByteArrayView bytes, qsizetype& i, std::u16string& text) {
    if (i >= bytes.size())
        return;
    const char code = bytes[i++];
    if (const char16_t named = namedEscape(code)) {
        text.push_back(named);
    } else if (code == 'x') {
        if (i < bytes.size() && hexDigit(bytes[i]) >= 0) {
            char16_t value = 0;
            while (i < bytes.size() && hexDigit(bytes[i]) >= 0)
                value = char16_t((value << 4) + hexDigit(bytes[i++]));
            text.push_back(value);
        }
    } else if (isOctal(code)) {
        char16_t value = char16_t(code - '0');
        while (i < bytes.size() && isOctal(bytes[i]))
            value = char16_t((value << 3) + (bytes[i++] - '0'));
        text.push_back(value);
    } else if ((code == '\n' || code == '\r') && i < bytes.size() &&
               (bytes[i] == '\n' || bytes[i] == '\r') && bytes[i] != code) {
        ++i; // a continued line: both characters of its break go
    }
    // Any other escaped character is dropped, as the library does.
}

// The file's characters as the library's reader would produce them, line by
// line with its quoting and comments. Blanks outside quotes and the quotes
// themselves are left out: they may separate, but never belong to, the start
// of a streamed form.
std::u16string resolvedText(QByteArrayView bytes) {
    std::u16string text;
    text.reserve(std::size_t(bytes.size()));
    bool atLineStart = true;
    bool inQuotes = false;
    qsizetype i = 0;
    const auto skipComment = [&] {
        while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            ++i;
        atLineStart = true;
    };
    while (i < bytes.size()) {
        const char ch = bytes[i];
        if (atLineStart) {
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
                ++i;
                continue;
            }
            atLineStart = false;
            inQuotes = false;
        }
        if (ch == ';' && !inQuotes) { // a comment, also after a line's text
            skipComment();
            continue;
        }
        ++i;
        switch (ch) {
        case '"':
            inQuotes = !inQuotes;
            break;
        case '\n':
        case '\r':
            if (inQuotes) {
                text.push_back(char16_t(ch));
            } else {
                text.push_back(u'\n');
                atLineStart = true;
            }
            break;
        case '=':
        case ',':
            text.push_back(inQuotes ? char16_t(ch) : kItemStart);
            break;
        case ' ':
        case '\t':
            if (inQuotes)
                text.push_back(char16_t(ch));
            break;
        case '\\':
            resolveEscape(bytes, i, text);
            break;
        default:
            text.push_back(char16_t(static_cast<unsigned char>(ch)));
        }
    }
    return text;
}

} // namespace

bool holdsStreamedValues(QByteArrayView fileBytes) {
    const std::u16string text = resolvedText(fileBytes);
    for (const std::u16string_view form :
         {std::u16string_view(u"@Variant("), std::u16string_view(u"@DateTime(")}) {
        for (std::size_t at = text.find(form); at != std::u16string::npos;
             at = text.find(form, at + 1)) {
            if (at > 0 && text[at - 1] == kItemStart)
                return true;
        }
    }
    return false;
}

} // namespace zendra::platform

// Code page conversions: tables taken from Qt's ICU-backed decoders for the
// standard pages, our own table for Georgian-PS.
#include "platform/codepages.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <utility>

namespace zendra::platform {
namespace {

// A single-byte code page as two tables, built once from Qt's ICU-backed decoder:
// byte -> code point, and the sorted reverse for encoding. Encoding by table
// keeps a missing character to exactly one replacement byte (ICU's own
// substitute differs per page) and needs no converter per call.
class SingleBytePage {
public:
    explicit SingleBytePage(const char* codec) {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            bytes[b] = static_cast<char>(b);
        QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.isValid() ? decoder.decode(bytes) : QString();
        const bool usable = decoded.size() == 256 && !decoder.hasError();
        if (!usable)
            qWarning("code page %s is not available; only ASCII is converted", codec);
        for (int b = 0; b < 256; ++b) {
            // Control bytes are the ASCII controls in every page we exchange: ICU's
            // IBM866 table follows IBM's PC glyph order instead (0x1A, 0x1C and
            // 0x7F swapped), which turned a DOS file's Ctrl-Z into another byte.
            const bool control = b < 0x20 || b == 0x7F;
            const char16_t unit = control  ? char16_t(b)
                                  : usable ? decoded.at(b).unicode()
                                           : (b < 0x80 ? char16_t(b) : char16_t(0xFFFD));
            toUnicode_[b] = unit;
            fromUnicode_[b] = {unit, static_cast<unsigned char>(b)};
        }
        std::sort(fromUnicode_.begin(), fromUnicode_.end());
    }

    QString decode(QByteArrayView bytes) const {
        QString out(bytes.size(), Qt::Uninitialized);
        QChar* data = out.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            data[i] = QChar(toUnicode_[static_cast<unsigned char>(bytes[i])]);
        return out;
    }

    QByteArray encode(QStringView text) const {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                text[i + 1].isLowSurrogate()) {
                ++i; // a character outside the basic plane: one replacement byte
                out.append(kUnmappableByte);
                continue;
            }
            const auto found = std::lower_bound(fromUnicode_.begin(), fromUnicode_.end(),
                                                std::pair<char16_t, unsigned char>{unit, 0});
            const bool mapped = found != fromUnicode_.end() && found->first == unit &&
                                unit != 0xFFFD && !QChar::isSurrogate(unit);
            out.append(mapped ? static_cast<char>(found->second) : kUnmappableByte);
        }
        return out;
    }

private:
    std::array<char16_t, 256> toUnicode_{};
    std::array<std::pair<char16_t, unsigned char>, 256> fromUnicode_{};
};

const SingleBytePage& windows1251() {
    static const SingleBytePage page("windows-1251");
    return page;
}
const SingleBytePage& cp866() {
    static const SingleBytePage page("IBM866");
    return page;
}
const SingleBytePage& iso88595() {
    static const SingleBytePage page("ISO-8859-5");
    return page;
}

// Georgian-PS byte -> code point.
constexpr std::array<char16_t, 256> makeGeorgianPsTable() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<char16_t>(b);
    // Windows-1252 in 0x80-0x9F; 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D and 0x9E keep
    // their own value (0 below).
    constexpr char16_t cp1252High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0,      0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178};
    for (int i = 0; i < 32; ++i) {
        if (cp1252High[i] != 0)
            table[0x80 + i] = cp1252High[i];
    }
    // The 38 Georgian letters in the order of the font.
    constexpr char16_t letters[38] = {
        0x10D0, 0x10D1, 0x10D2, 0x10D3, 0x10D4, 0x10D5, 0x10D6, 0x10F1, 0x10D7, 0x10D8,
        0x10D9, 0x10DA, 0x10DB, 0x10DC, 0x10F2, 0x10DD, 0x10DE, 0x10DF, 0x10E0, 0x10E1,
        0x10E2, 0x10F3, 0x10E3, 0x10E4, 0x10E5, 0x10E6, 0x10E7, 0x10E8, 0x10E9, 0x10EA,
        0x10EB, 0x10EC, 0x10ED, 0x10EE, 0x10F4, 0x10EF, 0x10F0, 0x10F5};
    for (int i = 0; i < 38; ++i)
        table[0xC0 + i] = letters[i];
    return table;
}

constexpr std::array<char16_t, 256> kGeorgianPs = makeGeorgianPsTable();

// The byte of one code point in Georgian-PS, or the replacement byte.
char georgianPsByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xBF) || (unit >= 0xE6 && unit <= 0xFF))
        return static_cast<char>(unit);
    // Only the letters and the 0x80-0x9F block hold other code points.
    const bool letter = unit >= 0x10D0 && unit <= 0x10F5;
    const int first = letter ? 0xC0 : 0x80;
    const int last = letter ? 0xE5 : 0x9F;
    for (int b = first; b <= last; ++b) {
        if (kGeorgianPs[b] == unit)
            return static_cast<char>(b);
    }
    return kUnmappableByte;
}

} // namespace

QByteArray toWindows1251(QStringView text) {
    return windows1251().encode(text);
}
QString fromWindows1251(QByteArrayView bytes) {
    return windows1251().decode(bytes);
}

QByteArray toCp866(QStringView text) {
    return cp866().encode(text);
}
QString fromCp866(QByteArrayView bytes) {
    return cp866().decode(bytes);
}

QByteArray toIso88595(QStringView text) {
    return iso88595().encode(text);
}
QString fromIso88595(QByteArrayView bytes) {
    return iso88595().decode(bytes);
}

QByteArray toGeorgianPs(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a character outside the basic plane: one replacement byte
            out.append(kUnmappableByte);
            continue;
        }
        out.append(georgianPsByte(unit));
    }
    return out;
}

QString fromGeorgianPs(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* data = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = QChar(kGeorgianPs[static_cast<unsigned char>(bytes[i])]);
    return out;
}

} // namespace zendra::platform

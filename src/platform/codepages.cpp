// Code page conversions: ICU-backed Qt converters for the standard pages, our own
// table for Georgian-PS.
#include "platform/codepages.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace zendra::platform {
namespace {

constexpr char kWindows1251[] = "windows-1251";
constexpr char kCp866[] = "IBM866";
constexpr char kIso88595[] = "ISO-8859-5";

// Encodes one code point at a time so that each character the page lacks turns
// into exactly one replacement byte. Only used when the fast path reported an
// error, which is rare.
QByteArray encodeCharByChar(const char* codec, QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(text.mid(i, width));
        if (encoder.hasError() || bytes.isEmpty())
            out.append(kUnmappableByte);
        else
            out.append(bytes);
        i += width;
    }
    return out;
}

QByteArray encode(const char* codec, QStringView text) {
    QStringEncoder encoder(codec, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;
    return encodeCharByChar(codec, text);
}

QString decode(const char* codec, QByteArrayView bytes) {
    QStringDecoder decoder(codec, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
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

} // namespace

QByteArray toWindows1251(QStringView text) {
    return encode(kWindows1251, text);
}
QString fromWindows1251(QByteArrayView bytes) {
    return decode(kWindows1251, bytes);
}

QByteArray toCp866(QStringView text) {
    return encode(kCp866, text);
}
QString fromCp866(QByteArrayView bytes) {
    return decode(kCp866, bytes);
}

QByteArray toIso88595(QStringView text) {
    return encode(kIso88595, text);
}
QString fromIso88595(QByteArrayView bytes) {
    return decode(kIso88595, bytes);
}

QByteArray toGeorgianPs(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            out.append(static_cast<char>(unit));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // a character outside the basic plane: one replacement byte
        char byte = kUnmappableByte;
        for (int b = 0x80; b < 256; ++b) {
            if (kGeorgianPs[b] == unit) {
                byte = static_cast<char>(b);
                break;
            }
        }
        out.append(byte);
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

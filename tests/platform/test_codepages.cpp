// Code page conversions: known byte values, round trips over whole pages, the
// replacement of characters a page lacks, and the Georgian-PS table.
#include "platform/codepages.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <functional>

using namespace zendra::platform;

namespace {

// Stores one code page's encoder and decoder with a name used in failure messages. std::function
// lets plain functions be stored here.
struct Page {
    const char* name;
    std::function<QByteArray(QStringView)> encode;
    std::function<QString(QByteArrayView)> decode;
};

// The four pages that every loop below runs through. "georgian-ps" is also matched by name to pick
// out its expected bytes.
const Page kPages[] = {
    {"windows-1251", toWindows1251, fromWindows1251},
    {"cp866", toCp866, fromCp866},
    {"iso-8859-5", toIso88595, fromIso88595},
    {"georgian-ps", toGeorgianPs, fromGeorgianPs},
};

// Returns all 256 byte values in ascending order, including NUL.
QByteArray allBytes() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

} // namespace

// Bytes are compared as hex so a failure prints readable values. The Georgian literal is split
// because "a" and "b" are hex digits and would otherwise join the "\x80" escape.
TEST(CodePages, KnownCharactersHaveTheirBytes) {
    struct Case {
        std::function<QByteArray(QStringView)> encode;
        const char* text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {toWindows1251, "Аяx", QByteArray("\xC0\xFFx")},
        {toWindows1251, "Ёё°№", QByteArray("\xA8\xB8\xB0\xB9")},
        {toCp866, "АПапря", QByteArray("\x80\x8F\xA0\xAF\xE0\xEF")},
        {toCp866, "Ёё", QByteArray("\xF0\xF1")},
        {toIso88595, "Ая№Ё", QByteArray("\xB0\xEF\xF0\xA1")},
        {toGeorgianPs, "აჱ€ab1",
         QByteArray("\xC0\xC7\x80"
                    "ab1")},
        {toGeorgianPs, "ჵ", QByteArray("\xE5")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.encode(QString::fromUtf8(c.text)).toHex(), c.bytes.toHex()) << c.text;
    }
}

// Each byte must decode to exactly one UTF-16 unit, and encoding must give back all 256 bytes.
// That means no two bytes decode to the same character.
TEST(CodePages, EveryByteDecodesToOneUnitAndEncodesBack) {
    const QByteArray bytes = allBytes();
    for (const Page& page : kPages) {
        const QString text = page.decode(bytes);
        ASSERT_EQ(text.size(), 256) << page.name;
        EXPECT_EQ(page.encode(text).toHex(), bytes.toHex()) << page.name;
    }
}

TEST(CodePages, ControlBytesAreTheAsciiControls) {
    // ICU's IBM866 swaps 0x1A, 0x1C and 0x7F; a DOS file's Ctrl-Z must stay 0x1A.
    QByteArray controls;
    // The bytes 0x00 to 0x1F plus 0x7F must decode to code units of the same value and encode back
    // unchanged.
    for (int b = 0; b < 0x20; ++b)
        controls.append(static_cast<char>(b));
    controls.append('\x7f');
    for (const Page& page : kPages) {
        const QString text = page.decode(controls);
        ASSERT_EQ(text.size(), controls.size()) << page.name;
        for (qsizetype i = 0; i < text.size(); ++i)
            EXPECT_EQ(text.at(i).unicode(), static_cast<unsigned char>(controls.at(i)))
                << page.name << " byte " << i;
        EXPECT_EQ(page.encode(text).toHex(), controls.toHex()) << page.name;
    }
}

TEST(CodePages, MissingCharactersBecomeOneQuestionMarkEach) {
    // Georgian in a Cyrillic page, Cyrillic in Georgian-PS, a character outside
    // the basic plane (two UTF-16 units), a lone surrogate.
    const QString text = QString::fromUtf8("aა") + QChar(0xD83D) + QChar(0xDE00) +
                         QString::fromUtf8("Жb") + QChar(0xDC00) + QStringLiteral("c");
    for (const Page& page : kPages) {
        const QByteArray out = page.encode(text);
        const bool georgian = QByteArray(page.name) == "georgian-ps";
        EXPECT_EQ(out.size(), 7) << page.name;
        EXPECT_EQ(out.at(0), 'a') << page.name;
        EXPECT_EQ(out.at(1), georgian ? '\xC0' : '?') << page.name;
        EXPECT_EQ(out.at(2), '?') << page.name;
        // Ж sits at index 3. Only Georgian-PS lacks it, and each Cyrillic page encodes it as a
        // real byte.
        if (georgian)
            EXPECT_EQ(out.at(3), '?');
        else
            EXPECT_NE(out.at(3), '?') << page.name;
        EXPECT_EQ(out.mid(4), QByteArray("b?c")) << page.name;
    }
}

TEST(CodePages, EncodingAgreesWithTheSystemConverters) {
    struct IcuPage {
        const char* icuName;
        std::function<QByteArray(QStringView)> encode;
    };
    const IcuPage pages[] = {
        {"windows-1251", toWindows1251}, {"IBM866", toCp866}, {"ISO-8859-5", toIso88595}};
    for (const IcuPage& page : pages) {
        int mapped = 0;
        // Checks every code point below 0x3000, skipping surrogates and the controls.
        for (char16_t code = 1; code < 0x3000; ++code) {
            // Controls are ours (see ControlBytesAreTheAsciiControls).
            if (QChar::isSurrogate(code) || code < 0x20 || code == 0x7F)
                continue;
            const QString text(QChar{code});
            // A new stateless encoder is made for each code point, so an error flag from one
            // character does not carry over to the next.
            QStringEncoder icu(page.icuName, QStringConverter::Flag::Stateless);
            const QByteArray expected = icu.encode(text);
            const QByteArray ours = page.encode(text);
            if (icu.hasError()) {
                // Where the system converter has no byte for the character, ours must give exactly
                // one "?".
                EXPECT_EQ(ours, QByteArray("?")) << page.icuName << " U+" << std::hex << int(code);
            } else {
                EXPECT_EQ(ours.toHex(), expected.toHex())
                    << page.icuName << " U+" << std::hex << int(code);
                ++mapped;
            }
        }
        // The mapped count must be at least 220, so the loop cannot pass with almost every
        // character unmapped.
        EXPECT_GE(mapped, 220) << page.icuName;
    }
}

TEST(CodePages, EmptyTextStaysEmpty) {
    for (const Page& page : kPages) {
        EXPECT_TRUE(page.encode(QString()).isEmpty()) << page.name;
        EXPECT_TRUE(page.decode(QByteArray()).isEmpty()) << page.name;
    }
}

// The pairs show letters placed in font order, not Unicode order: 0xC7 gives U+10F1, between
// U+10D6 and U+10D7. 0xE6 lies outside the letter range and keeps its own value.
TEST(GeorgianPs, LettersOccupyC0ToE5InFontOrder) {
    struct Case {
        unsigned char byte;
        char16_t code;
    };
    const Case cases[] = {{0xC0, 0x10D0}, {0xC6, 0x10D6}, {0xC7, 0x10F1}, {0xC8, 0x10D7},
                          {0xCD, 0x10DC}, {0xCE, 0x10F2}, {0xCF, 0x10DD}, {0xD4, 0x10E2},
                          {0xD5, 0x10F3}, {0xD6, 0x10E3}, {0xE1, 0x10EE}, {0xE2, 0x10F4},
                          {0xE3, 0x10EF}, {0xE4, 0x10F0}, {0xE5, 0x10F5}, {0xE6, 0x00E6}};
    for (const Case& c : cases) {
        const QString text = fromGeorgianPs(QByteArray(1, static_cast<char>(c.byte)));
        EXPECT_EQ(text.at(0).unicode(), c.code) << int(c.byte);
    }
    QSet<char16_t> letters;
    for (int b = 0xC0; b <= 0xE5; ++b) {
        const char16_t code = fromGeorgianPs(QByteArray(1, static_cast<char>(b))).at(0).unicode();
        EXPECT_TRUE(code >= 0x10D0 && code <= 0x10F5) << b;
        letters.insert(code);
    }
    // Bytes 0xC0 to 0xE5 are 38 values, and U+10D0 to U+10F5 is also 38. Thirty-eight distinct
    // letters therefore fill that range exactly once.
    EXPECT_EQ(letters.size(), 38);
}

TEST(GeorgianPs, OtherBytesAreLatin1OrWindows1252) {
    QStringDecoder cp1252("windows-1252");
    ASSERT_TRUE(cp1252.isValid());
    // These seven bytes keep their own value instead of following Windows-1252.
    const QList<int> ownValue = {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E};
    for (int b = 0; b < 256; ++b) {
        if (b >= 0xC0 && b <= 0xE5)
            continue;
        const QByteArray byte(1, static_cast<char>(b));
        const char16_t code = fromGeorgianPs(byte).at(0).unicode();
        // Apart from the seven listed, bytes 0x80 to 0x9F follow Windows-1252. Every other byte
        // outside the letters keeps its own (Latin-1) value.
        if (b >= 0x80 && b <= 0x9F && !ownValue.contains(b))
            EXPECT_EQ(code, QString(cp1252.decode(byte)).at(0).unicode()) << b;
        else
            EXPECT_EQ(code, b) << b;
    }
}

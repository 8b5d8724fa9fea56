// Letter maps: the five rows checked against the code pages, every map against
// the pages it joins, and the cases the SM-700 link depends on.
#include "scalelink/letter_maps.h"

#include "platform/codepages.h"

#include <QSet>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace zendra::scalelink;

namespace {

// Builds the 64 letters from U+0410 to U+044F, capital А through small я, in code order. Ё and ё
// sit outside this range, so no row has to hold them.
QString alphabet() {
    QString letters;
    for (char16_t c = 0x0410; c <= 0x044F; ++c)
        letters.append(QChar(c));
    return letters;
}

// Gives the codec name QStringEncoder uses for each row. The return after the switch is reached
// only for a value that is none of the five enumerators.
const char* codecOf(LetterRow row) {
    switch (row) {
    case LetterRow::Cp866:
        return "IBM866";
    case LetterRow::Iso88595:
        return "ISO-8859-5";
    case LetterRow::Koi8R:
        return "KOI8-R";
    case LetterRow::MacCyrillic:
        return "x-mac-cyrillic";
    case LetterRow::Windows1251:
        return "windows-1251";
    }
    return "";
}

// Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
// A bad codec or an unencodable letter is recorded as a failure, but the bytes are still returned
// so the caller's comparison also runs.
QByteArray encodeIn(LetterRow row, const QString& text) {
    QStringEncoder encoder(codecOf(row));
    EXPECT_TRUE(encoder.isValid()) << codecOf(row);
    QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << codecOf(row);
    return bytes;
}

// Copies the kLetterCount codes of the row into a byte array so they can be compared in hex with
// the encoder's output.
QByteArray rowBytes(LetterRow row) {
    const auto& codes = letterRow(row);
    return QByteArray(reinterpret_cast<const char*>(codes.data()), kLetterCount);
}

const LetterRow kRows[] = {LetterRow::Cp866, LetterRow::Iso88595, LetterRow::Koi8R,
                           LetterRow::MacCyrillic, LetterRow::Windows1251};

} // namespace

// The set of the row's bytes has kLetterCount members only if no two letters share a code. That
// makes each row reversible.
TEST(LetterMaps, RowsAreTheAlphabetInTheirCodePage) {
    for (LetterRow row : kRows) {
        const QByteArray bytes = rowBytes(row);
        EXPECT_EQ(bytes.toHex(' '), encodeIn(row, alphabet()).toHex(' ')) << codecOf(row);
        EXPECT_EQ(QSet<char>(bytes.begin(), bytes.end()).size(), kLetterCount);
    }
}

// Map n is entry n-1: the 20 ordered pairs of distinct rows, by source and then by target. For
// example, n = 18 reads expected[17] = {4, 1}.
TEST(LetterMaps, MapsAreOrderedPairsBySourceThenTarget) {
    const int expected[kMapCount][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 2}, {1, 3},
                                        {1, 4}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {3, 0}, {3, 1},
                                        {3, 2}, {3, 4}, {4, 0}, {4, 1}, {4, 2}, {4, 3}};
    for (int n = 1; n <= kMapCount; ++n) {
        EXPECT_EQ(static_cast<int>(mapSource(n)), expected[n - 1][0]) << n;
        EXPECT_EQ(static_cast<int>(mapTarget(n)), expected[n - 1][1]) << n;
    }
}

// The alphabet is encoded in the map's source page, run through map n, and must come out byte for
// byte as the alphabet encoded in the target page.
TEST(LetterMaps, EveryMapTurnsTheAlphabetFromSourceToTargetPage) {
    for (int n = 1; n <= kMapCount; ++n) {
        const QByteArray source = encodeIn(mapSource(n), alphabet());
        EXPECT_EQ(Convert(source, n).toHex(' '), encodeIn(mapTarget(n), alphabet()).toHex(' '))
            << "map " << n;
    }
}

// The first and last letters move, while bytes that are not among the 64 letters pass through
// unchanged. Ё and ё pass through too, since the alphabet leaves them out.
TEST(LetterMaps, Map18ForTheSm700) {
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    const Case cases[] = {
        {"\xC0", "\xB0"},                                           // А
        {"\xFF", "\xEF"},                                           // я
        {"Abc xyz 0189 .,;:!?-+()/%", "Abc xyz 0189 .,;:!?-+()/%"}, // no letters
        {"\xA8\xB8", "\xA8\xB8"},                                   // Ё and ё are not converted
        {"\xB0", "\xB0"},                                           // degree sign passes unchanged
        {"", ""},
    };
    // The hex form of each input labels the failing case. The empty case shows an empty input
    // comes back empty.
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.in, kSm700Map).toHex(' '), c.out.toHex(' ')) << c.in.toHex().data();
    // ... so on the ISO-8859-5 device the degree sign shows as А.
    EXPECT_EQ(zendra::platform::fromIso88595(Convert("\xB0", kSm700Map)), QString::fromUtf8("А"));
}

// Letters are converted, while digits, punctuation, the degree byte and Ё keep their Windows-1251
// bytes.
TEST(LetterMaps, Sm700TextGoesThroughWindows1251AndMap18) {
    EXPECT_EQ(sm700Text(QString::fromUtf8("Сыр 5°C, Ёж")).toHex(' '),
              QByteArray("\xC1\xEB\xE0 5\xB0"
                         "C, \xA8\xD6")
                  .toHex(' '));
}

// The result of map 17 is checked against an independent CP866 encoding of the same text before
// map 4 must restore the original bytes.
TEST(LetterMaps, Map17ThenMap4GivesTheTextBack) {
    const QByteArray text = zendra::platform::toWindows1251(
        QString::fromUtf8("Молоко ПАСТЕРИЗОВАННОЕ 3.2% Milk 1000 г ЪЬЭЮЯ ъьэюя"));
    const QByteArray dos = Convert(text, 17);
    EXPECT_EQ(dos, zendra::platform::toCp866(
                       QString::fromUtf8("Молоко ПАСТЕРИЗОВАННОЕ 3.2% Milk 1000 г ЪЬЭЮЯ ъьэюя")));
    EXPECT_EQ(Convert(dos, 4), text);
}

// Any number outside 1 to 20, including 0, negative and very large numbers, returns the input
// unchanged, even its high bytes.
TEST(LetterMaps, NumbersOutsideOneToTwentyChangeNothing) {
    const QByteArray text("\xC0\xFF\x80 abc");
    for (int n : {0, 21, -1, 1000})
        EXPECT_EQ(Convert(text, n), text) << n;
}

// Letter-by-letter conversion of Cyrillic 8-bit text between five code pages
// (866, ISO-8859-5, KOI8-R, Mac Cyrillic, Windows-1251) by a map number 1..20.
// Only the 64 letters А..я are converted (not Ё/ё); every other byte passes
// unchanged, even when it is a letter code in the target page. The SM-700 gets
// its texts through map 18 (Windows-1251 -> ISO-8859-5).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <cstdint>

namespace zendra::scalelink {

enum class LetterRow { Cp866 = 0, Iso88595 = 1, Koi8R = 2, MacCyrillic = 3, Windows1251 = 4 };

inline constexpr int kLetterCount = 64;
inline constexpr int kMapCount = 20;
inline constexpr int kSm700Map = 18;

// The codes of А..Я, а..я in the given code page, in alphabet order.
const std::array<std::uint8_t, kLetterCount>& letterRow(LetterRow row);
// Source and target rows of map 1..20 (every ordered pair of different rows, by
// source then target). Undefined for other numbers.
LetterRow mapSource(int mapNumber);
LetterRow mapTarget(int mapNumber);

// A converted copy of the text, same length. A map number outside 1..20 leaves
// the text as it is.
QByteArray Convert(QByteArrayView text, int mapNumber);

// Unicode text as an SM-700 shows it: Windows-1251, then map 18.
QByteArray sm700Text(QStringView text);

} // namespace zendra::scalelink

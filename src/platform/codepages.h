// Unicode <-> the 8-bit code pages the system exchanges with devices and files:
// Windows-1251 (branch files, mail, legacy language files), CP866 (scale records
// in Russian mode, packer and labeller files), ISO-8859-5 and Georgian-PS (scale
// records in Georgian mode, legacy language files).
//
// Encoding never fails: a character the code page lacks becomes one
// kUnmappableByte ('?') per character (a surrogate pair counts as one). Decoding
// gives exactly one UTF-16 unit per byte. Bytes 0x00-0x1F and 0x7F are the ASCII
// control characters in every page, both ways. All functions are pure and
// thread-safe.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace zendra::platform {

inline constexpr char kUnmappableByte = '?';

QByteArray toWindows1251(QStringView text);
QString fromWindows1251(QByteArrayView bytes);

// DOS/OEM Cyrillic (code page 866).
QByteArray toCp866(QStringView text);
QString fromCp866(QByteArrayView bytes);

QByteArray toIso88595(QStringView text);
QString fromIso88595(QByteArrayView bytes);

// Georgian-PS: the 8-bit set of the Georgian texts. Bytes 0xC0-0xE5 are the 38
// Georgian letters; 0x80-0x9F follow Windows-1252 with a few bytes kept as their
// own code point; every other byte is the code point of the same value.
QByteArray toGeorgianPs(QStringView text);
QString fromGeorgianPs(QByteArrayView bytes);

} // namespace zendra::platform

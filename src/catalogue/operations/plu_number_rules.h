// PLU numbering rules that do not need the database: the number after the highest,
// the article number, the barcode data of a new PLU, the group-prefix check and
// the number a device sees. Pure functions, callable from any thread.
#pragma once

#include <QString>
#include <cstdint>

namespace zendra::catalogue {

// The number of a new PLU given the highest existing one (0 for an empty table).
// Numbers that are multiples of 100000 (one group per device) or 1000000 are
// skipped: the devices cannot show them.
std::int64_t nextPluNumberAfter(std::int64_t highest, bool groupToDvc);

// "A" followed by the number left-padded with zeros to 14 digits.
QString articleNumberFor(std::int64_t pluNumber);

// Barcode data of a new PLU: prefix, the number as "%5.5d", then "00000", cut
// to the 13 characters of the field.
QString barcodeDataFor(const QString& barPrefix, std::int64_t pluNumber);

// With one group per device, a six-digit PLU number's first digit is its group
// number (so such groups are 1 to 9). Shorter numbers always pass.
bool pluNumberMatchesGroup(const QString& pluNumber, const QString& groupNumber);

// The number a device sees: with one group per device a six-digit number loses
// its first digit (123456 becomes 23456).
std::int64_t deviceVisiblePluNumber(std::int64_t pluNumber, bool groupToDvc);

// The LIKE pattern that finds PLU numbers a device cannot show.
QString invalidPluNumberPattern(bool groupToDvc);

} // namespace zendra::catalogue

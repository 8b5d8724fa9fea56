// PLU numbering rules; see plu_number_rules.h.
#include "catalogue/operations/plu_number_rules.h"

namespace zendra::catalogue {

// Zero or a negative number gives 1. With GroupToDVC, a highest of 99999 gives 100001, because
// 100000 is skipped.
std::int64_t nextPluNumberAfter(std::int64_t highest, bool groupToDvc) {
    if (highest <= 0)
        return 1;
    const std::int64_t next = highest + 1;
    const std::int64_t forbiddenStep = groupToDvc ? 100000 : 1000000;
    // The step is at least 100000, so highest + 2 can never also be a multiple.
    return next % forbiddenStep == 0 ? highest + 2 : next;
}

QString articleNumberFor(std::int64_t pluNumber) {
    // For example, 42 becomes "A00000000000042".
    return QStringLiteral("A") + QStringLiteral("%1").arg(pluNumber, 14, 10, QLatin1Char('0'));
}

// For example, prefix "21" and PLU 123 give "210012300000". Longer text keeps its first 13
// characters.
QString barcodeDataFor(const QString& barPrefix, std::int64_t pluNumber) {
    // EANDATA holds 13 characters; seven-digit numbers would overflow it.
    return (barPrefix + QStringLiteral("%1").arg(pluNumber, 5, 10, QLatin1Char('0')) +
            QStringLiteral("00000"))
        .left(13);
}

bool pluNumberMatchesGroup(const QString& pluNumber, const QString& groupNumber) {
    if (pluNumber.size() != 6)
        return true;
    // The first digit is compared with the whole group text, so a two-digit group never matches.
    return pluNumber.left(1) == groupNumber;
}

std::int64_t deviceVisiblePluNumber(std::int64_t pluNumber, bool groupToDvc) {
    if (!groupToDvc)
        return pluNumber;
    const QString text = QString::number(pluNumber);
    // With GroupToDVC, 123456 gives 23456; other lengths are unchanged.
    return text.size() == 6 ? text.mid(1).toLongLong() : pluNumber;
}

QString invalidPluNumberPattern(bool groupToDvc) {
    // Matches numbers ending in five or six zeros, the multiples that nextPluNumberAfter skips.
    return groupToDvc ? QStringLiteral("%00000") : QStringLiteral("%000000");
}

} // namespace zendra::catalogue

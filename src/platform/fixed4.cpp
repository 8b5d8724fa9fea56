// Fixed-point value arithmetic and text forms.
#include "platform/fixed4.h"

#include <cmath>

namespace zendra::platform {
namespace {

// A plain loop for the small exponents used here; a negative n gives 1.
std::int64_t pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Rounds half away from zero for a positive den: 15/10 gives q=1, r=5, and 2*5 >= 10 gives 2;
// -15/10 gives q=-1, r=-5, so the result is -2.
std::int64_t divRound(std::int64_t num, std::int64_t den) {
    const std::int64_t q = num / den;
    const std::int64_t r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        return q + (num < 0 ? -1 : 1);
    return q;
}

} // namespace

// Up to four decimals the value is only multiplied: (1250, 3) gives 12500 raw. With more it is
// divided and rounded: (123456, 5) gives divRound(123456, 10) = 12346, that is 1.2346.
Fixed4 Fixed4::fromScaled(std::int64_t value, int decimals) {
    if (decimals <= 4)
        return Fixed4(value * pow10(4 - decimals));
    return Fixed4(divRound(value, pow10(decimals - 4)));
}

Fixed4 Fixed4::fromDouble(double value) {
    return Fixed4(static_cast<std::int64_t>(std::llround(value * kScale)));
}

std::optional<Fixed4> Fixed4::parse(const QString& input) {
    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    // The 14-digit cap keeps whole * kScale within int64: 10^14 * 10^4 = 10^18. "." and "-" alone
    // fail here.
    if ((whole.isEmpty() && frac.isEmpty()) || frac.size() > 4 || whole.size() > 14)
        return std::nullopt;
    // QChar::isDigit also accepts non-ASCII digits, and these are all above '9', so only 0-9 pass.
    // A second dot also fails here, since "1.2.3" leaves "2.3" as the fraction.
    for (QChar c : whole + frac)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    std::int64_t raw = whole.isEmpty() ? 0 : whole.toLongLong() * kScale;
    // The fraction is padded to four places: "-3,25" gives 30000 + 25 * 100 = 32500, then negated;
    // ".5" gives 5000.
    if (!frac.isEmpty())
        raw += frac.toLongLong() * pow10(4 - static_cast<int>(frac.size()));
    return Fixed4(negative ? -raw : raw);
}

// Built from the magnitude: raw 125000 gives "12", and remainder 5000 gives "5000", trimmed to
// "5", so the result is "12.5"; raw -1 gives "0" and ".0001", then the sign.
QString Fixed4::toString() const {
    const std::int64_t absRaw = raw_ < 0 ? -raw_ : raw_;
    QString text = QString::number(absRaw / kScale);
    std::int64_t frac = absRaw % kScale;
    if (frac != 0) {
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return raw_ < 0 ? QLatin1Char('-') + text : text;
}

// Fewer than four decimals divide with rounding: raw 125000 at 2 gives divRound(125000, 100) =
// 1250.
std::int64_t Fixed4::scaled(int decimals) const {
    if (decimals >= 4)
        return raw_ * pow10(decimals - 4);
    return divRound(raw_, pow10(4 - decimals));
}

} // namespace zendra::platform

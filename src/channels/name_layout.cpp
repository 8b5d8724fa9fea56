// Automatic name layout (see name_layout.h).
#include "channels/name_layout.h"

#include <vector>

namespace zendra::channels {

// Only a head width of exactly 75 picks the first set of each pair; a 75 mm label with any other
// head gets the same values as the default width.
NameThresholds nameThresholds(int labelWidth, int headWidth) {
    const bool wideHead = headWidth == 75;
    switch (labelWidth) {
    case 37:
        return wideHead ? NameThresholds{9, 13, 17, 26} : NameThresholds{11, 17, 22, 33};
    case 40:
        return wideHead ? NameThresholds{10, 14, 19, 28} : NameThresholds{12, 18, 24, 36};
    case 43:
        return wideHead ? NameThresholds{11, 16, 21, 31} : NameThresholds{13, 19, 26, 38};
    case 75:
        return wideHead ? NameThresholds{17, 27, 36, 53} : NameThresholds{18, 26, 35, 52};
    case 58:
    default:
        return wideHead ? NameThresholds{14, 21, 27, 41} : NameThresholds{18, 26, 35, 52};
    }
}

NameLines layoutName(const QString& name, const NameThresholds& t, bool clipSecondLine) {
    const qsizetype length = name.size();
    NameLines lines;
    // As A is below B, any name shorter than B stays on one line: large font below A, medium from
    // A up.
    if (length < t.oneLineLarge || length < t.oneLineMedium) {
        lines.line1 = name;
        lines.font1 = length < t.oneLineLarge ? kNameFontLarge : kNameFontMedium;
        return lines;
    }

    // Space positions count from 1; a trailing space is no split point. Spaces
    // are taken while the last one taken lies before B; the split falls on the
    // one taken before the last, so line 1 stays clear of B.
    std::vector<qsizetype> taken;
    // Stopping at i + 1 < length leaves the last character out, which is how a trailing space is
    // never a split point.
    for (qsizetype i = 0; i + 1 < length; ++i) {
        if (name[i] != QLatin1Char(' '))
            continue;
        if (!taken.empty() && taken.back() >= t.oneLineMedium)
            break;
        taken.push_back(i + 1);
    }
    if (taken.empty()) {
        const qsizetype firstChars = std::max(0, t.oneLineMedium - 2);
        lines.line1 = name.left(firstChars);
        lines.line2 = name.mid(firstChars);
    } else {
        const qsizetype split = taken.size() >= 2 ? taken[taken.size() - 2] : taken.front();
        lines.line1 = name.left(split - 1);
        lines.line2 = name.mid(split);
    }

    lines.font1 = kNameFontMedium;
    const qsizetype second = lines.line2.size();
    // A second line shorter than B, or any line to be clipped, gets the medium font and is cut to
    // B - 1 characters; otherwise below C it is small, and from C up it is smallest and cut to D -
    // 1 characters.
    if (second < t.oneLineMedium || clipSecondLine) {
        lines.font2 = kNameFontMedium;
        if (second >= t.oneLineMedium)
            lines.line2.truncate(t.oneLineMedium - 1);
    } else if (second < t.secondSmall) {
        lines.font2 = kNameFontSmall;
    } else {
        lines.font2 = kNameFontSmallest;
        if (second >= t.secondSmallest)
            lines.line2.truncate(t.secondSmallest - 1);
    }
    return lines;
}

QString joinedName(const QStringList& commodityLines) {
    QString name = commodityLines.join(QString());
    // The cut comes before the empty test; a name of spaces only is kept as it is.
    name.truncate(kMaxTextLength);
    if (name.isEmpty())
        name = QString::fromUtf16(kEmptyNameText);
    return name;
}

} // namespace zendra::channels

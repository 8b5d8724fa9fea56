// Automatic product name layout.
#include "scalelink/plu_name_layout.h"

#include <algorithm>

namespace zendra::scalelink {
namespace {

struct WidthParameters {
    int shortLimit = 0;
    int shortFont = 0;
    int capacity = 0; // characters that fit one line at the fit font
    int fitFont = 0;
    int splitFont = 0;
    int secondLineLimit = 0;
    int smallSecondFont = 0;
    int longFirstFont = 0;
};

WidthParameters parametersFor(int labelWidth) {
    switch (labelWidth) {
    case 37:
        return {13, 7, 17, 5, 5, 26, 2, 4};
    case 40:
    case 43:
        return {14, 7, 19, 5, 5, 28, 2, 4};
    case 58:
        return {19, 9, 26, 8, 7, 38, 4, 7};
    default:
        return {};
    }
}

} // namespace

NameLayout layoutProductName(const QString& name, int labelWidth, bool cutLongNames) {
    const WidthParameters p = parametersFor(labelWidth);
    const qsizetype n = name.size();
    NameLayout layout;
    if (n < p.shortLimit) {
        layout.line1 = name;
        layout.font1 = p.shortFont;
        return layout;
    }
    if (n < p.capacity) {
        layout.line1 = name;
        layout.font1 = p.fitFont;
        return layout;
    }

    // Blank positions counted from 1; a blank in the last position does not count.
    // Stop after the first blank at or beyond the capacity; the split falls on the
    // blank before it (or on the first blank when that is the only one examined).
    qsizetype previous = 0;
    qsizetype split = 0;
    int examined = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (name[i] != QLatin1Char(' '))
            continue;
        const qsizetype position = i + 1;
        ++examined;
        split = examined == 1 ? position : previous;
        previous = position;
        if (position >= p.capacity)
            break;
    }
    if (examined > 0) {
        layout.line1 = name.left(split - 1);
        layout.line2 = name.mid(split);
    } else {
        const qsizetype firstLineChars = std::max<qsizetype>(0, p.capacity - 2);
        layout.line1 = name.left(firstLineChars);
        layout.line2 = name.mid(firstLineChars);
    }

    if (layout.line2.size() < p.capacity || cutLongNames) {
        layout.font1 = p.splitFont;
        layout.font2 = p.splitFont;
        if (layout.line2.size() >= p.capacity)
            layout.line2.truncate(std::max(0, p.capacity - 2));
        return layout;
    }
    layout.font1 = p.longFirstFont;
    if (layout.line2.size() < p.secondLineLimit)
        layout.font2 = p.smallSecondFont;
    else if (labelWidth == 58)
        layout.font2 = layout.line2.size() < 52 ? 3 : 1;
    else
        layout.font2 = 1;
    return layout;
}

} // namespace zendra::scalelink

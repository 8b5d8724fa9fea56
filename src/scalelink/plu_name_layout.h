// Automatic layout of a product name over the first two name lines of a scale
// label, by label width. Pure function; any thread.
#pragma once

#include <QString>

namespace zendra::scalelink {

struct NameLayout {
    QString line1;
    QString line2;
    int font1 = 0;
    int font2 = 0;
};

// `labelWidth` in millimetres (37, 40, 43 and 58 have parameters; others give
// fonts 0); `cutLongNames` cuts a long second line instead of shrinking its font.
NameLayout layoutProductName(const QString& name, int labelWidth, bool cutLongNames);

} // namespace zendra::scalelink

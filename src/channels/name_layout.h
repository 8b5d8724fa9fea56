// Automatic layout of a product name on packer and labeller labels: the whole
// name on one line when it is short, otherwise split at a space over two lines,
// the fonts chosen by the label's width and the print head's width. Also the
// joined name that the layout is given. Pure functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace zendra::channels {

// Font codes of the layout, largest first.
inline constexpr int kNameFontLarge = 22;
inline constexpr int kNameFontMedium = 19;
inline constexpr int kNameFontSmall = 17;
inline constexpr int kNameFontSmallest = 13;

// Name lengths at which the layout steps down (A < B < C < D).
struct NameThresholds {
    int oneLineLarge = 0;   // A: shorter names are one line in the large font
    int oneLineMedium = 0;  // B: shorter names are one line in the medium font
    int secondSmall = 0;    // C: a shorter second line gets the small font
    int secondSmallest = 0; // D: a shorter second line gets the smallest font
};

// Thresholds for a label width in mm (37, 40, 43, 58, 75) and a head width in
// mm (75 or any other). A label width outside the list is taken as 58, the
// default width.
NameThresholds nameThresholds(int labelWidth, int headWidth);

struct NameLines {
    QString line1;
    int font1 = 0;
    QString line2; // empty when the name fits one line
    int font2 = 0; // 0 when line2 is empty
};

// Lays out `name` as it will be printed: a file format that escapes characters
// (the packer's doubled quotes) does so in each line afterwards, so that no cut
// falls inside an escape. `clipSecondLine` cuts a long second line instead of
// giving it a smaller font.
NameLines layoutName(const QString& name, const NameThresholds& thresholds, bool clipSecondLine);

// The four name lines joined without separator, held to 100 characters;
// "----------" when they are all empty.
QString joinedName(const QStringList& commodityLines);

inline constexpr int kMaxTextLength = 100;
inline constexpr char16_t kEmptyNameText[] = u"----------";

} // namespace zendra::channels

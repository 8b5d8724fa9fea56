// Keyboard arrangements; see keyboard_arrangement.h.
#include "ui/settings/keyboard_arrangement.h"

namespace zendra::ui {
namespace {

constexpr double kGap = 0.5;

// Key 1 at the bottom left, numbered left to right, rows upward.
KeyboardArrangement upward(int rows, int columns) {
    KeyboardArrangement result;
    for (int index = 0; index < rows * columns; ++index) {
        const int row = rows - 1 - index / columns;
        result.keys.append({index + 1, QPointF(index % columns, row)});
    }
    result.size = QPointF(columns, rows);
    return result;
}

// Key 1 at the top left, rows downward; the second half set apart by a gap.
KeyboardArrangement downwardSplit(int rows, int columns) {
    KeyboardArrangement result;
    const int half = rows / 2;
    for (int index = 0; index < rows * columns; ++index) {
        const int row = index / columns;
        const double y = row + (row >= half ? kGap : 0.0);
        result.keys.append({index + 1, QPointF(index % columns, y)});
    }
    result.size = QPointF(columns, rows + kGap);
    return result;
}

// Three blocks of 2 x 6 (keys 1..36, keys 11 and 12 fixed) on the left, two
// marked blocks of 5 x 5 (keys 37..61 and 62..86) on the right.
KeyboardArrangement compact() {
    KeyboardArrangement result;
    for (int index = 0; index < 36; ++index) {
        const int block = index / 12;
        const int inBlock = index % 12;
        const double y = block * (2 + kGap) + inBlock / 6;
        KeyPlace place{index + 1, QPointF(inBlock % 6, y), true};
        if (place.key == 11 || place.key == 12) {
            place.fixed = true;
            place.fixedText = place.key - 10;
        }
        result.keys.append(place);
    }
    const double markHeight = 0.6;
    for (int block = 0; block < 2; ++block) {
        const double left = 6 + kGap + block * (5 + kGap);
        result.marks.append({QStringLiteral("F%1").arg(block + 1), QPointF(left, 0)});
        for (int index = 0; index < 25; ++index) {
            const int key = 37 + block * 25 + index;
            result.keys.append({key, QPointF(left + index % 5, markHeight + index / 5), true});
        }
    }
    result.size = QPointF(6 + 2 * (5 + kGap), 3 * 2 + 2 * kGap);
    return result;
}

} // namespace

KeyboardArrangement keyboardArrangement(int deviceType) {
    switch (deviceType) {
    case 0:
    case 6:
    case 14:
        return upward(7, 8);
    case 1:
    case 10:
    case 11:
        return upward(4, 8);
    case 2:
        return upward(10, 10);
    case 13:
        return upward(8, 9);
    case 8:
        return downwardSplit(10, 12);
    case 9:
        return downwardSplit(8, 12);
    case 5:
        return compact();
    default:
        return {}; // types 7 and 12 have no keys to lay out
    }
}

bool keyboardOffersFunctions(int deviceType) {
    switch (deviceType) {
    case 0:
    case 1:
    case 10:
    case 11:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

bool keyboardHasOperatorKey(int deviceType) {
    return deviceType == 2 || deviceType == 6 || deviceType == 8 || deviceType == 9;
}

} // namespace zendra::ui

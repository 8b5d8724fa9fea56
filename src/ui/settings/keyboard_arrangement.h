// Where each key of a scale's keyboard sits, by device type. Positions are in
// key units (a key is 1 x 1); gaps between blocks are fractions of a unit. The
// keyboard panel scales them to pixels.
#pragma once
#include <QList>
#include <QPointF>
#include <QString>

namespace zendra::ui {

struct KeyPlace {
    int key = 0;        // 1-based key number
    QPointF at;         // top-left corner, in key units
    bool small = false; // the smaller keys of type 5
    bool fixed = false; // always empty and not assignable
    int fixedText = 0;  // for fixed keys: 1 "Subtotal", 2 "Total"
};

struct BlockMark {
    QString text; // "F1", "F2"
    QPointF at;
};

struct KeyboardArrangement {
    QList<KeyPlace> keys;
    QList<BlockMark> marks;
    QPointF size; // extent in key units
};

KeyboardArrangement keyboardArrangement(int deviceType);

// Types with the "Функции" choice besides "PLU".
bool keyboardOffersFunctions(int deviceType);
// Types with the operator key box.
bool keyboardHasOperatorKey(int deviceType);

} // namespace zendra::ui

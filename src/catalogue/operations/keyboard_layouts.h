// Keyboard layouts of the scales (table ScaleKbrd): one row per device, 120 keys
// each holding a PLU number or a function (10000000 + its number).
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

namespace zendra::catalogue {

inline constexpr int kKeyboardKeys = 120;

// Inserts the device's row (all keys 0, no operator key) unless it exists.
// Throws DatabaseError; for callers that run it inside their own transaction.
void insertEmptyLayoutRow(const QSqlDatabase& db, int device);

class KeyboardLayouts {
public:
    explicit KeyboardLayouts(const OperationContext& context) : context_(context) {}

    // The device's row with all keys 0 and no operator key, unless it exists.
    bool CreateLayout(int device) const;
    // Key 1..120 of the device's layout: the PLU number, or the function number
    // when `functionKey`. False for a key out of range or a missing layout.
    bool AssignKey(int device, int key, int value, bool functionKey) const;
    bool SetOperatorKey(int device, bool on) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

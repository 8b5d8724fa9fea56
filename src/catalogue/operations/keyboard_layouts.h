// Keyboard layouts of the scales (table ScaleKbrd): one row per device, 120 keys
// each holding a PLU number or a function (10000000 + its number).
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace zendra::catalogue {

inline constexpr int kKeyboardKeys = 120;

// Inserts the device's row (all keys 0, no operator key) unless it exists.
// Throws DatabaseError; for callers that run it inside their own transaction.
void insertEmptyLayoutRow(const QSqlDatabase& db, int device);

// A device's layout as the keyboard window shows it.
struct KeyboardLayoutRow {
    int device = 0;
    int type = 0;
    std::array<int, kKeyboardKeys> keys{}; // keys[0] is key 1
    bool operatorKey = false;
};

// One line of the keyboard window's choice grid: a PLU or a function.
struct KeyChoice {
    qint64 number = 0;
    QString name;
};

class KeyboardLayouts {
public:
    explicit KeyboardLayouts(const OperationContext& context) : context_(context) {}

    // The device's row with all keys 0 and no operator key, unless it exists.
    bool CreateLayout(int device) const;
    // Key 1..120 of the device's layout: the PLU number, or the function number
    // when `functionKey`. False for a key out of range or a missing layout.
    bool AssignKey(int device, int key, int value, bool functionKey) const;
    bool SetOperatorKey(int device, bool on) const;
    // The device's type and layout row; nullopt when the device or its row is
    // missing, or after an error (reported).
    std::optional<KeyboardLayoutRow> ReadLayout(int device) const;
    // PLUs to put on keys, by number: with one group per device only the PLUs of
    // the groups bound to the device, else all. Names are the four lines joined.
    std::optional<QList<KeyChoice>> PluChoices(int device) const;
    // The scale functions (table `functions`), by number.
    std::optional<QList<KeyChoice>> FunctionChoices() const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

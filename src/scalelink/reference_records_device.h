// Reference records about the scale itself: mode passwords, operators, keyboard
// layouts and the clock. Pure functions; nullopt when a value does not fit its
// field. Any thread.
#pragma once

#include "scalelink/scale_text_encoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zendra::scalelink {

// The eight mode passwords (0..999999 each).
std::optional<QByteArray> passwordsRecord(const std::array<int, 8>& passwords);

struct ScaleOperatorRow {
    int id = 0;
    QString name;
    QString password; // PASSWD: up to six digits
    std::int64_t startPlu = 0;
    std::int64_t endPlu = 0;
};
std::optional<QByteArray> operatorRecord(const ScaleOperatorRow& row,
                                         const ScaleTextEncoder& encoder);

// A ScaleKbrd row: keys[k] is Key<k> (k = 1..120; index 0 unused).
struct KeyboardRow {
    std::array<std::int64_t, 121> keys{};
    bool operKey = false;
};

// Label of a PLU key on the DI/DP/DPS-90: the product's name lines joined, or
// nullopt when there is no such product.
using PluNameLookup = std::function<std::optional<QString>(std::int64_t pluNumber)>;

// One record per key of the device type's model table; an empty list for types
// that have no keyboard layout; nullopt when a key value does not fit.
std::optional<std::vector<QByteArray>> keyboardRecords(int deviceType, const KeyboardRow& row,
                                                       bool groupToDvc,
                                                       const PluNameLookup& pluName,
                                                       const ScaleTextEncoder& encoder);

// The clock record for the given local time (no key and length).
QByteArray clockRecord(const QDateTime& now, int deviceType);

} // namespace zendra::scalelink

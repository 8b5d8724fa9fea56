// Reference records made of texts: department, main group, special messages,
// ingredients, shop name and the scroll messages with their sequence. Pure
// functions from catalogue values to record texts; nullopt when a value does not
// fit its field. Any thread.
#pragma once

#include "scalelink/scale_text_encoder.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <span>

namespace zendra::scalelink {

// Department 1 with the given name (23 bytes).
QByteArray departmentRecord(const QString& name, const ScaleTextEncoder& encoder);
// Main group 1 in department 1 (25 bytes).
QByteArray mainGroupRecord(const QString& name, const ScaleTextEncoder& encoder);

// Special message (8 lines, empty lines left out).
std::optional<QByteArray> specialMessageRecord(std::int64_t number, std::span<const QString> lines,
                                               std::span<const int> fonts,
                                               const ScaleTextEncoder& encoder);
// Ingredient text (15 lines, inner gaps filled with a blank).
std::optional<QByteArray> ingredientRecord(std::int64_t number, std::span<const QString> lines,
                                           std::span<const int> fonts,
                                           const ScaleTextEncoder& encoder);
// Shop name (3 lines, filled lines moved up).
std::optional<QByteArray> shopNameRecord(std::span<const QString> lines, std::span<const int> fonts,
                                         const ScaleTextEncoder& encoder);

// The three scroll message texts, one record each (an empty line goes as a blank).
std::array<QByteArray, 3> scrollMessageRecords(const std::array<QString, 3>& lines,
                                               const ScaleTextEncoder& encoder);

// How one scroll line is shown: the stored SMESSTYPE value (0..4) and speed.
struct ScrollLineMode {
    int storedType = 0;
    int speed = 0;
};
// The sequence record that shows the three lines.
QByteArray scrollSequenceRecord(const std::array<QString, 3>& lines,
                                const std::array<ScrollLineMode, 3>& modes);

} // namespace zendra::scalelink

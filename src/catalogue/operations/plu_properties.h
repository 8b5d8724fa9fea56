// Copying PLU properties (periods, quantity, label format, messages and
// ingredients) from one PLU and pasting them into another PLU or a whole group.
// The copy buffer belongs to the data module and lives as long as the program;
// a paste uses whatever it holds. Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zendra::catalogue {

struct PluPropertiesBuffer {
    std::uint16_t sellDays = 0;
    std::uint16_t useDays = 0;
    std::uint16_t packedDateOffset = 0;
    std::uint16_t packedTimeOffset = 0;
    std::uint16_t quantity = 0;
    std::uint8_t quantitySymbol = 0;
    std::uint8_t labelFormat = 0;
    std::array<QString, 8> messageLines;     // at most 100 characters each
    std::array<QString, 15> ingredientLines; // likewise
    std::uint8_t messageNumber = 0;
    std::uint8_t ingredientNumber = 0;
};

class PluProperties {
public:
    PluProperties(const OperationContext& context, PluPropertiesBuffer& buffer)
        : context_(context), buffer_(buffer) {}

    // Fills the buffer from the PLU; message and ingredient texts or numbers by
    // the field flags (texts when "in PLU" is on and "by reference" off, numbers
    // the other way round).
    bool CopyPluProperties(qint64 pluNumber) const;
    // Writes the buffer into the PLU; false without a report when it is missing.
    bool PastePluProperties(qint64 pluNumber) const;
    // Writes the buffer into every PLU of the group, in one transaction.
    bool PasteGroupProperties(int group) const;

private:
    bool paste(const QString& where, const QVariant& key, int contextNumber,
               bool missingIsFailure) const;

    const OperationContext& context_;
    PluPropertiesBuffer& buffer_;
};

} // namespace zendra::catalogue

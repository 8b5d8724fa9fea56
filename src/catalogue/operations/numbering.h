// Numbers for new catalogue records: the highest number plus one for most tables,
// the first free number for pictures, picture scrolls and scale operators.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QString>
#include <optional>

namespace zendra::catalogue {

class Numbering {
public:
    explicit Numbering(const OperationContext& context) : context_(context) {}

    // Highest number + 1, 1 for an empty table, 0 after an error (reported).
    int NextDepartmentNumber() const;
    int NextGroupNumber() const;
    int NextShopNumber() const;
    int NextIngredientNumber() const;
    int NextMessageNumber() const;
    int NextScrollMessageNumber() const;
    int NextLogotypeNumber() const;
    int NextLabelFormatNumber() const;
    int NextFiliaxNumber() const;
    // Tare numbers are text: "1" for an empty table, empty after an error.
    QString NextTareNumber() const;
    // Highest PLU number, 0 for an empty table; nullopt after an error (not reported).
    std::optional<qint64> HighestPluNumber() const;

    // First free number (see firstFreeNumber), 0 after an error (reported).
    int NextPictureNumber() const;
    int NextPictScrollNumber() const;
    // Errors are left to the caller: nullopt and *error set.
    std::optional<int> NextScaleOperatorNumber(QString* error) const;

private:
    int nextAfterMaximum(const char* sql, int contextNumber, const char* contextText) const;
    int firstFree(const char* table, const char* column, int contextNumber,
                  const char* contextText) const;

    const OperationContext& context_;
};

// Gap search: the smallest number that follows an existing number and is free,
// unless the smallest existing number is above 1 (then 1). Empty table: 1.
int firstFreeNumber(std::optional<int> smallestFollowingFree, std::optional<int> smallestExisting);

} // namespace zendra::catalogue

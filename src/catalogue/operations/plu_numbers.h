// PLU number checks that read the catalogue: numbers a device cannot show and
// numbers already taken by another article. Belongs to the thread of the
// context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QString>
#include <optional>

namespace zendra::catalogue {

class PluNumbers {
public:
    explicit PluNumbers(const OperationContext& context) : context_(context) {}

    // One line per PLU whose number ends in "00000" (one group per device) or
    // "000000": a line break, the number, a blank and COMMODITY1. Empty when
    // there are none; nullopt after an error (reported).
    std::optional<QString> InvalidPluNumbers() const;
    // The same for the given state of GroupToDVC, checked before it is changed.
    std::optional<QString> InvalidPluNumbers(bool groupToDvc) const;

    // The ARTNR of the PLU with this number when it differs from `article`;
    // nullopt when the number is free or belongs to the same article (and after
    // an error, reported).
    std::optional<QString> PluNumberTaken(qint64 pluNumber, const QString& article) const;

    // The group-prefix rule of the current settings (always true while off).
    bool CheckPluNumberPrefix(qint64 pluNumber, int group) const;

    // The number a device sees under the current settings.
    qint64 DeviceVisiblePluNumber(qint64 pluNumber) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

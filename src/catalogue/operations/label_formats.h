// Label formats (table LFormat): stored from a directory holding "F34.dat" and
// "F38.dat", rewritten, and walked in ID order. Deletion is in deletion.h.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <optional>

namespace zendra::catalogue {

struct LabelFormatEntry {
    int id = 0;
    QString name;
};

class LabelFormats {
public:
    explicit LabelFormats(const OperationContext& context) : context_(context) {}

    // Appends ID = currentMaximum + 1 with the name and both files' texts; nothing
    // is stored unless both files were read. The new ID, nullopt on failure.
    std::optional<int> AddLabelFormat(int currentMaximum, const QString& directory,
                                      const QString& name) const;
    // Rewrites the name and both texts of the label format.
    bool UpdateLabelFormat(int id, const QString& directory, const QString& name) const;
    // The label format before or after the given ID; nullopt at either end or
    // after an error (reported).
    std::optional<LabelFormatEntry> PreviousLabelFormat(int id) const;
    std::optional<LabelFormatEntry> NextLabelFormat(int id) const;

private:
    std::optional<LabelFormatEntry> adjacent(int id, bool forward) const;
    void reportUnreadable(const QString& directory) const;

    const OperationContext& context_;
};

} // namespace zendra::catalogue

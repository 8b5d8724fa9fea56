// Deleting catalogue records together with everything that refers to them
// (bindings, labeller marks, layouts, user configurations, picture-scroll steps).
// Each deletion is one transaction: it happens whole or not at all.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/binding_kind.h"
#include "catalogue/operations/operation_context.h"

namespace zendra::catalogue {

class Deletion {
public:
    explicit Deletion(const OperationContext& context) : context_(context) {}

    // The group, its bindings and its PLUs (their TPLU2 and plu2mark rows stay).
    bool DeleteGroup(int group) const;
    // The PLU with its TPLU2 row and labeller marks.
    bool DeletePlu(qint64 pluNumber) const;
    // The device with its bindings, labeller marks, keyboard layout and user
    // configuration rows.
    bool DeleteDevice(int device) const;
    // The user and the user's configuration rows; not reported.
    bool DeleteUser(int userId) const;
    // PLUs that refer to the ingredient text refer to none; not reported.
    bool DetachIngredient(int ingredient) const;
    // Picture bindings and the picture-scroll steps that show it (the editor
    // deletes the picture row).
    bool DeletePictureReferences(int picture) const;
    // Label format bindings and the LFormat row.
    bool DeleteLabelFormat(int labelFormat) const;
    // Bindings of one object (scroll message, logotype, picture scroll).
    bool PurgeBindings(int objectNumber, BindingKind kind) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

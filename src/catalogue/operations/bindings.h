// Bindings of catalogue objects to devices (table WAAGLOAD): saving the devices
// chosen for one object under the rule of its kind, showing them, and the devices
// that receive a PLU. Belongs to the thread of the context's connection.
//
// The chosen devices are handed over as a set instead of through SETUP.Flag, so
// two workstations binding at the same time cannot see each other's ticks.
#pragma once

#include "catalogue/operations/binding_kind.h"
#include "catalogue/operations/operation_context.h"

#include <QList>
#include <QSet>
#include <optional>

namespace zendra::catalogue {

class Bindings {
public:
    explicit Bindings(const OperationContext& context) : context_(context) {}

    // Binds the object to exactly the marked devices (devices not in SETUP are
    // ignored), in one transaction:
    // - label format, scroll message, logotype, picture scroll: a marked device
    //   loses its other object of the kind;
    // - pictures: any number per device;
    // - groups: with one group per device a marked device loses its other groups.
    bool SaveBindings(BindingKind kind, int objectNumber, const QSet<int>& markedDevices) const;

    // The devices the object is bound to; nullopt after an error (reported).
    std::optional<QSet<int>> ShowBindings(BindingKind kind, int objectNumber) const;

    // " ->1 ->3" for a PLU whose group is bound to devices 1 and 3; empty when
    // none or after an error (reported).
    QString DevicesOfPlu(qint64 pluNumber) const;

private:
    void reportDialogError(const QString& message) const;

    const OperationContext& context_;
};

} // namespace zendra::catalogue

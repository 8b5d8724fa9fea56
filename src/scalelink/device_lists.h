// The devices a scale job serves, read for the current user on the job thread's
// own connection: the bound list of one binding tag, the active list, the selected
// device, and the device type check. Belongs to the thread of its connection.
#pragma once

#include "catalogue/operations/operation_context.h"
#include "core/job.h"
#include "scalelink/scale_device.h"

#include <optional>
#include <vector>

namespace zendra::scalelink {

class DeviceLists {
public:
    // `chosen`: the devices a job is limited to (none: all); every list keeps
    // only those.
    DeviceLists(const catalogue::OperationContext& context, int userId,
                std::optional<std::vector<int>> chosen = std::nullopt)
        : context_(context), userId_(userId), chosen_(std::move(chosen)) {}

    // Devices with a binding of `tag`, that are no packer, labeller or HI-700, and
    // that the user uploads to; by number. nullopt on a database error.
    std::optional<std::vector<ScaleDevice>> bound(int tag) const;
    // Every device the user uploads to except packers, labellers and HI-700 (the
    // 4600 packer stays in); by number.
    std::optional<std::vector<ScaleDevice>> active() const;
    // The one device with this number (empty when there is none).
    std::optional<std::vector<ScaleDevice>> selected(int number) const;

    // The device's type, when its row and its keyboard layout row exist. A
    // database error is reported ("Checking device type") and fails the check.
    std::optional<int> checkedType(int number) const;

private:
    std::optional<std::vector<ScaleDevice>> devices(const QString& sql,
                                                    const QVariantList& params) const;

    const catalogue::OperationContext& context_;
    int userId_;
    std::optional<std::vector<int>> chosen_;
};

} // namespace zendra::scalelink

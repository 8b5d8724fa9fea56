// What the packer job reads from the catalogue on its own connection: its
// device lists for the current user, the PLUs of a packer's bound groups and
// the ingredient texts they refer to. Belongs to the thread of its connection.
#pragma once

#include "catalogue/operations/operation_context.h"
#include "channels/packer/packer_files.h"

#include <optional>
#include <vector>

namespace zendra::channels {

struct PackerDevice {
    int number = 0;
    QString ip;
    int type = kPackerType;
    int headWidth = 0;
};

struct IngredientText {
    std::int64_t number = 0; // INGRNUMBER
    std::array<QString, 15> lines;
};

class PackerCatalogue {
public:
    PackerCatalogue(const catalogue::OperationContext& context, int userId)
        : context_(context), userId_(userId) {}

    // Packers (both types) with groups bound that the user uploads to; by number.
    // nullopt on a database error.
    std::optional<std::vector<PackerDevice>> uploadDevices() const;
    // Type 3 packers the user uploads to; by number.
    std::optional<std::vector<PackerDevice>> reportDevices() const;

    // The PLUs of the groups bound to the device, with their TPLU2 values, in
    // the order the database gives them; nullopt on a database error.
    std::optional<std::vector<PackerPlu>> plus(int device) const;
    // The ingredient texts that the device's PLUs refer to, by number.
    std::optional<std::vector<IngredientText>> referredIngredients(int device) const;

private:
    std::optional<std::vector<PackerDevice>> devices(const QString& sql,
                                                     const QVariantList& params) const;

    const catalogue::OperationContext& context_;
    int userId_;
};

} // namespace zendra::channels

// The branches that receive export files (table Filiaxs): list, add, switch on
// and off. New branches get the highest ID + 1 (1 for an empty table).
//
// Threads: runs on the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QString>

#include <optional>
#include <vector>

namespace zendra::catalogue::import {

struct BranchRow {
    int id = 0;
    QString name;
    QString exportDirectory;
    bool enabled = false;
};

class BranchTable {
public:
    explicit BranchTable(const OperationContext& context) : context_(context) {}

    // In ID order; nullopt after an error (reported).
    std::optional<std::vector<BranchRow>> list() const;
    // The new branch's ID (enabled), 0 after an error (reported).
    int add(const QString& name, const QString& exportDirectory) const;
    // False when there is no such branch or on an error (reported).
    bool setEnabled(int id, bool enabled) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue::import

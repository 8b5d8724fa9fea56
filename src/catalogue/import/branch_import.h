// Branch import: applies the branch files ("*.fx") that a serving installation
// wrote into this installation's exchange directory. Delete records remove the
// PLU; add records rewrite the names, dates, barcode, messages and ingredients of
// a PLU that exists here (an unknown PLU is not created). A file is removed once
// applied; a file with a bad line or that cannot be read is moved into the
// "failed" folder with a note, after its valid records were applied.
//
// Threads: runs on the thread of the context's connection (the import's thread).
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QString>

namespace zendra::catalogue::import {

class BranchImport {
public:
    explicit BranchImport(const OperationContext& context) : context_(context) {}

    // True when every line of every file was a valid record and at least one
    // valid record was met.
    bool run(const QString& exchangeDirectory);

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue::import

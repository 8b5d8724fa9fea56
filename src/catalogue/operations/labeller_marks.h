// Labeller marks (table plu2mark): which PLUs a labeller already has. Clearing
// marks makes the labeller channel send those PLUs again. Belongs to the thread
// of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <cstdint>
#include <vector>

namespace zendra::catalogue {

class LabellerMarks {
public:
    explicit LabellerMarks(const OperationContext& context) : context_(context) {}

    // Every mark of every labeller.
    bool ClearAllMarks() const;
    // The marks of one labeller.
    bool ClearMarks(int device) const;
    // Marks the PLUs as sent to the labeller (a mark that exists stays); one
    // transaction, so that a long list costs one commit.
    bool MarkSent(int device, const std::vector<std::int64_t>& plus) const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

// Reading and writing the department and group records of the reference
// editor's Sections and Groups pages, and deleting a department (the tree
// refuses it while the department still has groups).
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QString>
#include <optional>
#include <vector>

namespace zendra::catalogue {

struct DepartmentRecord {
    int code = 0;
    QString name;
};

struct GroupRecord {
    int code = 0;
    int department = 0;
    QString name;
};

class ReferenceEdits {
public:
    explicit ReferenceEdits(const OperationContext& context) : context_(context) {}

    // Every record in code order; nullopt on an error (reported).
    std::optional<std::vector<DepartmentRecord>> Departments() const;
    std::optional<std::vector<GroupRecord>> Groups() const;
    // Writes the name (at most 50 characters kept); false on an error.
    bool SaveDepartment(const DepartmentRecord& record) const;
    bool SaveGroup(const GroupRecord& record) const;
    // False (reported) on an error; a missing record is no error.
    bool DeleteDepartment(int code) const;
    // True when the department still has groups (nullopt on an error).
    std::optional<bool> DepartmentHasGroups(int code) const;
    // True when PLUs still belong to the group (nullopt on an error).
    std::optional<bool> GroupHasPlus(int code) const;

    static constexpr int kNameLength = 50;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

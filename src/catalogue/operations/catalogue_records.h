// New departments, groups and PLUs with the defaults the catalogue tree gives them.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QSqlDatabase>
#include <optional>

namespace zendra::catalogue {

class CatalogueRecords {
public:
    explicit CatalogueRecords(const OperationContext& context) : context_(context) {}

    // Appends "New dept #<code>" with the next code; the code, 0 after an error.
    int NewDepartment() const;
    // Department 1 "New dept #1" when the table is empty; false after an error.
    bool EnsureFirstDepartment() const;
    // Appends "New group #<code>" in the department; the code, 0 after an error.
    int NewGroup(int department) const;
    // The same with a name chosen by the caller (at most 50 characters).
    int AddDepartment(const QString& name) const;
    int AddGroup(int department, const QString& name) const;
    // Appends a PLU in the department and group with every default, and its
    // TPLU2 row when missing; the new number, nullopt after an error.
    std::optional<qint64> NewPLU(int department, int group) const;
    // The rows of a new PLU with that number, inside the caller's transaction;
    // throws DatabaseError.
    static void InsertNewPlu(const QSqlDatabase& db, const Settings& settings, qint64 number,
                             int department, int group);

    static constexpr int kNameLength = 50;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

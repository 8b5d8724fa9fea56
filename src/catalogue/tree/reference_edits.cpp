// Department and group records of the reference editor; see reference_edits.h.
#include "catalogue/tree/reference_edits.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>

namespace zendra::catalogue {

// Either the whole list is returned or nullopt; rows read before an error are dropped.
std::optional<std::vector<DepartmentRecord>> ReferenceEdits::Departments() const {
    try {
        QSqlQuery query = runSql(context_.db(), QStringLiteral("Select DEPARTCODE, DEPARTNAME "
                                                               "from TDEPART order by DEPARTCODE"));
        std::vector<DepartmentRecord> records;
        while (query.next())
            records.push_back({query.value(0).toInt(), query.value(1).toString()});
        return records;
    } catch (const DatabaseError& error) {
        // The context number and text passed here are per table and are reused by every department
        // method.
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return std::nullopt;
    }
}

std::optional<std::vector<GroupRecord>> ReferenceEdits::Groups() const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("Select MGROUPCODE, LNKDEPCODE, MGROUPNAME from "
                                                 "TMGROUP order by MGROUPCODE"));
        std::vector<GroupRecord> records;
        while (query.next())
            records.push_back(
                {query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString()});
        return records;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(37, "Working with groups table", error.message());
        return std::nullopt;
    }
}

// The name is cut to kNameLength (50) characters. An update that matches no code changes nothing
// and still returns true.
bool ReferenceEdits::SaveDepartment(const DepartmentRecord& record) const {
    try {
        runSql(context_.db(), QStringLiteral("update TDEPART set DEPARTNAME=? where DEPARTCODE=?"),
               {record.name.left(kNameLength), record.code});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return false;
    }
}

// Writes both the name and the linked department. As with departments, an unknown group code is
// not treated as an error.
bool ReferenceEdits::SaveGroup(const GroupRecord& record) const {
    try {
        runSql(context_.db(),
               QStringLiteral("update TMGROUP set MGROUPNAME=?, LNKDEPCODE=? where MGROUPCODE=?"),
               {record.name.left(kNameLength), record.department, record.code});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(37, "Working with groups table", error.message());
        return false;
    }
}

// Deletes without checking for groups; DepartmentHasGroups is the separate check for that.
bool ReferenceEdits::DeleteDepartment(int code) const {
    try {
        runSql(context_.db(), QStringLiteral("delete from TDEPART where DEPARTCODE=?"), {code});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return false;
    }
}

// Only tests whether some group still links to the code; a department with no row of its own
// yields false.
std::optional<bool> ReferenceEdits::DepartmentHasGroups(int code) const {
    try {
        return hasRow(context_.db(),
                      QStringLiteral("Select MGROUPCODE from TMGROUP where LNKDEPCODE=?"), {code});
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(37, "Working with groups table", error.message());
        return std::nullopt;
    }
}

// Reported under the PLU table context, because the query reads TPLU.
std::optional<bool> ReferenceEdits::GroupHasPlus(int code) const {
    try {
        return hasRow(context_.db(), QStringLiteral("Select PLUNUMBER from TPLU where WGRP=?"),
                      {code});
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

} // namespace zendra::catalogue

// Report builders over the catalogue: the PLU list of one device (its bound
// groups' PLUs), the group PLU list of a department or a group (also the rows of
// the group list window), and the device and operator lists the selection
// windows offer.
//
// Threads: the connection's thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/reports/report_document.h"

#include <QString>

#include <optional>
#include <vector>

namespace zendra::catalogue {
class Settings;
}

namespace zendra::catalogue::reports {

struct NamedNumber {
    qint64 number = 0;
    QString name;
};

// Every device (number and name) in number order; the operators by name.
std::vector<NamedNumber> deviceList(const Connection& connection);
std::vector<NamedNumber> operatorList(const Connection& connection);

// The number a device receives for a PLU when groups are bound to devices: a
// six-digit number loses its first digit, any other stays.
qint64 uploadedPluNumber(qint64 plu);

// PLU list of a device (object kind 10 bindings). The GroupToDVC setting picks
// the variant with the "UPLD. number" column.
ReportResult pluListByDevice(const Connection& connection, const Settings& settings,
                             const localisation::TLanguageConvertor& language,
                             const NamedNumber& device);

enum class GroupListMode { Department = 0, Group = 1 };
enum class GroupListOrder { ByNumber, ByName };

struct GroupListRow {
    qint64 plu = 0;
    QString fullName; // the four name lines joined with blanks
    QString barcode;
    double price = 0;
    QVariant goodsType;
    QString groupName;
    QString departmentName; // department mode only
};

// Rows of the department's or group's PLUs; nullopt and *error on failure.
std::optional<std::vector<GroupListRow>> groupListRows(const Connection& connection,
                                                       GroupListMode mode, qint64 code,
                                                       GroupListOrder order, QString* error);
// The printed list of those rows (title from the first row's group or department).
ReportDocument groupListDocument(const localisation::TLanguageConvertor& language,
                                 GroupListMode mode, const std::vector<GroupListRow>& rows);

} // namespace zendra::catalogue::reports

// The device list (table SETUP): adding a device with its user configuration and
// keyboard layout rows, changing and listing devices, and a user's choice of the
// devices his uploads serve (USERCNF.UPLDActive). Deleting is in deletion.h.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QList>
#include <optional>

namespace zendra::catalogue {

struct DeviceRecord {
    int number = 0;
    QString ip;
    int type = 0;
    QString name;
    int headWidth = 0;
    bool busy = false;
};

// One row of a user's upload configuration, with the device's fields beside it.
struct UploadConfigurationRow {
    int device = 0;
    QString ip;
    QString name;
    int type = 0;
    bool active = false;
};

enum class AddDeviceResult {
    Added,
    InvalidIp,       // "Invalid IP adress format"
    DuplicateIp,     // "Duplicate scale number"
    DuplicateName,   // "Duplicate scale name"
    DuplicateNumber, // "Duplicate scale number"
    InvalidType,
    Failed, // database error (reported), nothing stored
};

// Packers, labellers and HI-700 labellers print with a head of a chosen width.
bool deviceTypeHasHeadWidth(int type);
// The device number an IP text gives (its fourth part), nullopt when the text is
// not four numbers with the first and fourth 1..255 and the others 0..255.
std::optional<int> deviceNumberFromIp(const QString& ip);

class Devices {
public:
    explicit Devices(const OperationContext& context) : context_(context) {}

    // Checks the IP, then refuses a duplicate IP text, name or number; else
    // stores the device (number = the IP's fourth part, head width only for the
    // types that have one), a USERCNF row per user (not active) and the
    // keyboard layout row, all in one transaction.
    AddDeviceResult AddDevice(const QString& ip, int type, const QString& name,
                              int headWidth) const;
    // Save of the device list: name, type and head width (0 for the types
    // without one) of an existing device, and its busy mark cleared. The IP and
    // number stay. False for an unknown device or after an error (reported).
    bool UpdateDevice(int device, int type, const QString& name, int headWidth) const;
    // Every device in number order; nullopt after an error (reported).
    std::optional<QList<DeviceRecord>> ListDevices() const;
    // Whether the user's uploads go to the device; adds the user's row if missing.
    bool SetUploadActive(int userId, int device, bool active) const;
    // Devices the user's uploads go to.
    std::optional<QList<int>> ActiveDevices(int userId) const;
    // The user's USERCNF rows in device number order, with IP, name and type of
    // the device (blank when the device row is missing); nullopt after an error.
    std::optional<QList<UploadConfigurationRow>> UploadConfiguration(int userId) const;
    // Every row of the user ticked (or unticked), in one transaction.
    bool SetAllUploadActive(int userId, bool active) const;
    // Forgets what every scale acknowledged of its PLU list, so that the next
    // upload sends every record again (a full upload). False after an error
    // (reported).
    bool ForgetAcknowledgedRecords() const;

private:
    const OperationContext& context_;
};

} // namespace zendra::catalogue

// Small look-ups of the catalogue for the windows, the jobs and zendra-cli: tare
// text, device names and numbers, record names, operator names, object existence.
// Belongs to the thread of the context's connection.
#pragma once

#include "catalogue/operations/binding_kind.h"
#include "catalogue/operations/operation_context.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

namespace zendra::catalogue {

struct DeviceNameAndIp {
    QString name; // a single blank when the device is missing
    QString ip;   // likewise
};

// The tare's caption from its name and weight, or the one of no tare.
QString tareCaption(const std::optional<std::pair<QString, QString>>& nameAndWeight);

class Lookups {
public:
    explicit Lookups(const OperationContext& context) : context_(context) {}

    // "<Name> <WghTare> г" of the tare, "Нет тары" when there is none.
    QString TareText(int tareNumber) const;
    // The device called `name`, nullopt when none or after an error (reported).
    std::optional<int> DeviceNumberByName(const QString& name) const;
    // Names of all devices; nullopt after an error (reported).
    std::optional<QStringList> DeviceNames() const;
    // (name, number) of the scales (every type but packers and labellers), in
    // number order; nullopt when there are none or after an error.
    std::optional<QList<QPair<QString, int>>> ScaleNames() const;
    // Filter condition on SETUP that hides packers and labellers.
    static QString ScaleFilter();
    DeviceNameAndIp DeviceNameAndIpByNumber(int device) const;
    bool IpInUse(const QString& ip) const;
    // Names by code; empty when missing or after an error (reported).
    QString DepartmentName(int code) const;
    QString GroupName(int code) const;
    // The four name lines of the PLU joined.
    QString PluName(qint64 pluNumber) const;
    QStringList OperatorNames() const;

    // The object of the kind exists (groups, label formats, pictures, ...).
    bool ObjectExists(BindingKind kind, int objectNumber) const;
    bool DeviceExists(int device) const;
    bool DepartmentExists(int department) const;
    // The department of a group, nullopt when the group does not exist.
    std::optional<int> DepartmentOfGroup(int group) const;

private:
    QString nameByCode(const QString& sql, int code, int contextNumber,
                       const char* contextText) const;

    const OperationContext& context_;
};

} // namespace zendra::catalogue

// What the HI-700 job reads from the catalogue on its own connection: the
// devices it serves, the PLUs of a device's bound groups with their further
// properties and tare weights, and their ingredient lines. Throws
// catalogue::DatabaseError. Belongs to the thread of its connection.
#pragma once

#include "catalogue/dialect.h"
#include "channels/hi700/hi700_documents.h"

#include <QSqlDatabase>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace zendra::channels::hi700 {

inline constexpr int kDeviceType = 12;
inline constexpr int kGroupTag = 10;

struct Device {
    int number = 0;
    QString ip;
    int headWidth = 0;
};

struct IngredientLines {
    std::int64_t number = 0;
    std::array<QString, 15> lines;
};

// HI-700 devices with a bound group that the user uploads to, by number.
std::vector<Device> boundDevices(const QSqlDatabase& db, const catalogue::Dialect& dialect,
                                 int userId);
// The device with this number, whatever its type (empty when there is none).
std::vector<Device> selectedDevice(const QSqlDatabase& db, int number);

// The PLUs of the groups bound to the device, in PLU order.
std::vector<PluData> devicePlus(const QSqlDatabase& db, int device);
std::vector<IngredientLines> deviceIngredients(const QSqlDatabase& db, int device);

} // namespace zendra::channels::hi700

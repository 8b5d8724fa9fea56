// Loads the products bound to one scale (through its bound groups) and builds their
// PLU records: one query for the products with their further properties, one for
// the tares, no query per product. Runs on the thread that owns the connection.
#pragma once

#include "catalogue/settings.h"
#include "scalelink/plu_record.h"
#include "scalelink/scale_device.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace zendra::scalelink {

// The PLU record's view of the settings.
PluRecordSettings pluRecordSettings(const catalogue::Settings& settings);

struct PluRecordList {
    std::vector<QByteArray> records;
    QString error; // database or building error, or "no PLU": the job posts status 7
    bool ok() const { return error.isEmpty(); }
};

// Tare weights in grams by tare number, as the records need them.
using TareWeights = QHash<int, int>;
TareWeights loadTareWeights(const QSqlDatabase& db);

// `tares`: as read once for a job that serves several scales; null reads them here.
PluRecordList loadPluRecords(const QSqlDatabase& db, const ScaleDevice& device,
                             const PluRecordSettings& settings, const ScaleTextEncoder& encoder,
                             const TareWeights* tares = nullptr);

} // namespace zendra::scalelink

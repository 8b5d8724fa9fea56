// What the labeller jobs read from the catalogue on the job thread's connection:
// the device lists, the PLU records of one labeller (PLUs marked for labellers
// that it does not have yet) and its ingredient records. Belongs to the thread of
// its connection; database errors are returned, never thrown.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "channels/labeller/labeller_records.h"
#include "scalelink/scale_device.h"

#include <optional>
#include <vector>

namespace zendra::channels {

inline constexpr int kLabellerDeviceType = 4;

class LabellerDeviceLists {
public:
    LabellerDeviceLists(const catalogue::Connection& connection, int userId)
        : connection_(connection), userId_(userId) {}

    // Labellers with a bound group that the user uploads to; by number.
    std::optional<std::vector<scalelink::ScaleDevice>> bound() const;
    // Every labeller the user uploads to; by number.
    std::optional<std::vector<scalelink::ScaleDevice>> active() const;
    // The one device with this number (empty when there is none).
    std::optional<std::vector<scalelink::ScaleDevice>> selected(int number) const;

private:
    std::optional<std::vector<scalelink::ScaleDevice>> devices(const QString& sql,
                                                               const QVariantList& params) const;
    const catalogue::Connection& connection_;
    int userId_;
};

struct LabellerRecordList {
    std::vector<LabellerRecord> records;
    bool noSourceRows = false; // ingredients: the source had no row for the device
    QString error;             // database error: the job posts status 7
    bool ok() const { return error.isEmpty(); }
};

// The records of the PLUs of the labeller's groups that are marked for labellers
// and not yet marked as sent to it, by PLU number. The marks name the catalogue
// number of each PLU.
LabellerRecordList loadLabellerPluRecords(const catalogue::Connection& connection,
                                          const scalelink::ScaleDevice& device,
                                          const catalogue::Settings& settings);

// The "WARA" records of the labeller's ingredient texts, from the ingredient
// table or from the PLUs as the status bits choose.
LabellerRecordList loadLabellerIngredientRecords(const catalogue::Connection& connection,
                                                 const scalelink::ScaleDevice& device,
                                                 const catalogue::Settings& settings);

} // namespace zendra::channels

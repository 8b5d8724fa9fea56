// Reads what the reference records of one object kind need for one scale and
// builds them. Runs on the thread that owns the connection; database failures
// throw catalogue::DatabaseError.
#pragma once

#include "catalogue/settings.h"
#include "scalelink/scale_device.h"
#include "scalelink/scale_text_encoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::scalelink {

struct ReferenceContext {
    QSqlDatabase db;
    const ScaleDevice& device;
    const catalogue::Settings& settings;
    const ScaleTextEncoder& encoder;
    const localisation::TLanguageConvertor& language;
    QDateTime now; // local time for the clock record
};

// The records of `kind` (a reference kind, not the PLUs) in sending order; an empty
// list when there is nothing to send; nullopt when a value or a stored file cannot
// be encoded.
std::optional<std::vector<QByteArray>> loadReferenceRecords(int kind,
                                                            const ReferenceContext& context);

} // namespace zendra::scalelink

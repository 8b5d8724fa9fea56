// The catalogue side of the scale jobs: builds the write records of every object
// kind from the database and settings, and parses and stores the records read back
// (sales report, operator log, transactions). Services are made once and shared;
// the sources and sinks they open belong to the job thread whose connection they
// are given.
#pragma once

#include "catalogue/settings.h"
#include "core/clock.h"
#include "platform/error_report.h"
#include "scalelink/record_source.h"

#include <functional>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::scalelink {

class CatalogueRecordServices final : public RecordServices {
public:
    // `settings` gives the settings as the current job loaded them.
    CatalogueRecordServices(std::function<catalogue::Settings()> settings,
                            const localisation::TLanguageConvertor& language,
                            platform::ErrorSink& errors, const core::Clock& clock);

    std::unique_ptr<RecordSource>
    openRecordSource(const catalogue::Connection& connection) override;
    std::unique_ptr<DownloadSink> openDownloadSink(const catalogue::Connection& connection,
                                                   bool autoReport) override;

private:
    std::function<catalogue::Settings()> settings_;
    const localisation::TLanguageConvertor& language_;
    platform::ErrorSink& errors_;
    const core::Clock& clock_;
};

} // namespace zendra::scalelink

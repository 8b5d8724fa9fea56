// The object kind names and result texts that the upload log report prints,
// taken from the job notification tables of the engine.
#pragma once

#include "catalogue/reports/upload_log_report.h"

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::printing {

// The returned functions keep a reference to the language: it must outlive them.
catalogue::reports::UploadLogTexts uploadLogTexts(const localisation::TLanguageConvertor& language);

} // namespace zendra::printing

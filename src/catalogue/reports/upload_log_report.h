// The upload log report: the log rows of one day, newest first, with the
// device's address and name, the object kind and the result. Job end rows are
// shaded by outcome.
//
// Threads: the connection's thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/reports/report_document.h"

#include <functional>

namespace zendra::catalogue::reports {

// Object kind whose job end row means a successful upload.
inline constexpr int kSuccessfulUploadKind = 15;
inline constexpr int kJobEndStatus = 11;

struct UploadLogTexts {
    std::function<QString(int kind)> objectName;
    std::function<QString(int status)> resultText;
};

ReportResult uploadLogReport(const Connection& connection,
                             const localisation::TLanguageConvertor& language,
                             const UploadLogTexts& names, const QDate& day);

} // namespace zendra::catalogue::reports

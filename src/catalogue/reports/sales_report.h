// The sales reports over the stored totals (table Report): by device, grouped by
// device with per-device and overall sums, and the total over all devices per
// PLU, each for a day, the week up to a day, a month or a year.
//
// Threads: the connection's thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/reports/report_document.h"

#include <QVariantList>

namespace zendra::catalogue::reports {

enum class SalesPeriod { Day, Week, Month, Year };

// The period's condition on RDate with its parameters, and the title's heading.
struct PeriodFilter {
    QString condition;
    QVariantList params;
    QString heading;
};
PeriodFilter salesPeriodFilter(const Dialect& dialect,
                               const localisation::TLanguageConvertor& language, SalesPeriod period,
                               const QDate& date);

ReportResult salesReportByDevice(const Connection& connection,
                                 const localisation::TLanguageConvertor& language,
                                 const NamedNumber& device, SalesPeriod period, const QDate& date);
ReportResult salesReportTotal(const Connection& connection,
                              const localisation::TLanguageConvertor& language, SalesPeriod period,
                              const QDate& date);

} // namespace zendra::catalogue::reports

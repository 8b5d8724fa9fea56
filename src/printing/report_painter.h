// Lays a report out as pages with QPainter on any paged device: the printer of
// the preview and of printing, or a PDF writer. One code path for all three, so
// what the preview shows is what prints. Every page carries the title band
// (header line, title, date, "Page n"); then come the column titles, the group
// header and footer lines, the detail rows and the summary.
//
// Threads: needs a QGuiApplication; the thread that paints owns the device.
#pragma once

#include "catalogue/reports/report_document.h"

#include <QString>

class QPagedPaintDevice;

namespace zendra::printing {

// Sets the device's orientation and margins for the report.
void preparePage(const catalogue::reports::ReportDocument& document, QPagedPaintDevice& device);

// Paints every page; returns the number of pages (0 when the device could not
// be painted on).
int paintReport(const catalogue::reports::ReportDocument& document, QPagedPaintDevice& device);

// Writes the report as a PDF file, whole or not at all (see platform/safe_file.h);
// false and *error, which names the file, when it cannot be written.
bool writeReportPdf(const catalogue::reports::ReportDocument& document, const QString& fileName,
                    QString* error);

} // namespace zendra::printing

// What the transactional report shows and saves: the preview document of each
// grouping, the CSV file, and the texts of its messages (each grouping has its
// own language section: report3 by devices, report4 by operators, report5 not
// grouped).
//
// Threads: any.
#pragma once

#include "catalogue/reports/report_document.h"
#include "catalogue/reports/trans_report.h"

#include <QByteArray>
#include <QChar>

namespace zendra::catalogue::reports {

QString transSection(TransGrouping grouping);

ReportDocument transDocument(const localisation::TLanguageConvertor& language,
                             const TransData& data);

// The CSV text. Text cells are quoted (inner quotes doubled; one that a
// spreadsheet would take as a formula gets a leading apostrophe); numbers are
// bare and use the given decimal separator. The file is UTF-8 with a byte-order mark, so
// spreadsheet programs read the Cyrillic names right.
struct CsvFormat {
    QChar separator = QLatin1Char(',');
    QChar decimalPoint = QLatin1Char('.');
    // The system's: ";" where the decimal separator is a comma, else ",".
    static CsvFormat system();
};
QString csvTextCell(const QString& text);
QByteArray transCsv(const localisation::TLanguageConvertor& language, const TransData& data,
                    const CsvFormat& format);

// Messages of a failed run, of a saved file and of a file that could not be written.
ReportFailure transFailure(const localisation::TLanguageConvertor& language, TransGrouping grouping,
                           const TransFailure& failure);
struct TransMessage {
    QString caption;
    QString text;
};
TransMessage transSavedMessage(const localisation::TLanguageConvertor& language,
                               TransGrouping grouping);
TransMessage transSaveErrorMessage(const localisation::TLanguageConvertor& language,
                                   TransGrouping grouping, const QString& error);

} // namespace zendra::catalogue::reports

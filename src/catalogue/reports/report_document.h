// A report as laid out for printing, independent of any paint device: title band
// texts, columns, groups of detail rows with their header and footer lines, and
// the summary. The report builders of this folder fill it from their queries;
// the page renderer turns it into pages for preview, printing and PDF.
//
// Threads: plain values, any thread.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue::reports {

enum class Align { Left, Right };
// Background of a detail row (the upload log marks job end rows).
enum class RowShade { None, Green, Red };

struct ReportColumn {
    QString title;
    int width = 1; // relative share of the page width
    Align align = Align::Left;
};

struct ReportLine {
    QStringList cells; // one per column; missing cells print empty
    RowShade shade = RowShade::None;
};

struct ReportGroup {
    QString header; // group header band; empty when the report is not grouped
    std::vector<ReportLine> rows;
    QStringList footer; // one cell per column; empty when there is no footer
};

struct ReportDocument {
    QString windowTitle;
    QString header;   // small line above the title
    QString title;    // the title band
    QString pageText; // "Page", followed by the page number
    QDate date;       // printed in the title band
    bool landscape = false;
    std::vector<ReportColumn> columns;
    // Grouped reports repeat the column titles under every group header.
    bool columnTitlesPerGroup = false;
    std::vector<ReportGroup> groups;
    QStringList summary; // one cell per column; empty: no summary band

    int rowCount() const;
};

// What a failed report shows: either a message box (caption, text) or, for the
// reports that use it, the error window (summary and details).
struct ReportFailure {
    QString caption;
    QString text;
    bool errorWindow = false;
    QString details;
};

struct ReportResult {
    std::optional<ReportDocument> document;
    ReportFailure failure; // when document is empty
};

// Texts of one language section with their English defaults.
class SectionTexts {
public:
    SectionTexts(const localisation::TLanguageConvertor& language, QString section)
        : language_(language), section_(std::move(section)) {}
    QString operator()(int number, const char* defaultText) const;
    const localisation::TLanguageConvertor& language() const { return language_; }

private:
    const localisation::TLanguageConvertor& language_;
    QString section_;
};

// The report failure message: the step, "Error " and the error's class, " with
// message " and the message, and the advice line, one per line.
struct FailureTexts {
    int step;
    const char* stepText;
    int error;
    int withMessage;
    int advice;
    int caption;
    const char* captionText;
};
ReportFailure failureMessage(const SectionTexts& texts, const FailureTexts& numbers,
                             const QString& errorClass, const QString& message);

// Display of sums and money: rounded to 3 decimals, at most that many shown.
QString formatAmount(double value);

} // namespace zendra::catalogue::reports

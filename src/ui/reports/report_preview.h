// ReportPreview: the preview of a finished report (zoom, page navigation,
// printing) with "Save as PDF" beside "Print". The pages come from the one
// report painter, so preview, print and PDF match. ReportPresenter is how the
// report windows hand a finished report on: the modal preview, or whatever a
// test puts in its place.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/reports/report_document.h"
#include "platform/error_report.h"
#include "ui/widgets/ui_texts.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <functional>

class QAction;

namespace zendra::ui {

namespace detail {
// Holds the preview's printer in a base that is built before the dialog and
// goes after it: the dialog keeps a pointer to the printer all its life.
struct PreviewPrinter {
    QPrinter pagePrinter{QPrinter::HighResolution};
};
} // namespace detail

// Not a Q_OBJECT: the printer's base must come first, and the class adds no
// signals or slots of its own.
class ReportPreview : private detail::PreviewPrinter, public QPrintPreviewDialog {
public:
    ReportPreview(catalogue::reports::ReportDocument document,
                  const localisation::TLanguageConvertor& language, QWidget* parent = nullptr);

    QAction* savePdfAction() const { return savePdf_; }
    // Writes the PDF; shows an error box and returns false when it cannot.
    bool saveAsPdf(const QString& fileName);
    const catalogue::reports::ReportDocument& document() const { return document_; }

private:
    void paintPages(QPrinter* printer);
    void chooseAndSave();

    catalogue::reports::ReportDocument document_;
    UiTexts texts_;
    QAction* savePdf_ = nullptr;
};

using ReportPresenter =
    std::function<void(QWidget* parent, const catalogue::reports::ReportDocument&)>;

// Opens the preview modally over `parent`.
ReportPresenter previewPresenter(const localisation::TLanguageConvertor& language);

// Shows a failed report: through the error sink (the error window) or as an
// error box, as the report asks.
void showReportFailure(QWidget* parent, platform::ErrorSink& errors,
                       const catalogue::reports::ReportFailure& failure);

} // namespace zendra::ui

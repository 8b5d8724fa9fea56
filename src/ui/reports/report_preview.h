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
#include "ui/ui_texts.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <functional>
#include <memory>

class QAction;

namespace zendra::ui {

class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreview(catalogue::reports::ReportDocument document,
                  const localisation::TLanguageConvertor& language, QWidget* parent = nullptr);

    QAction* savePdfAction() const { return savePdf_; }
    // Writes the PDF; shows an error box and returns false when it cannot.
    bool saveAsPdf(const QString& fileName);
    const catalogue::reports::ReportDocument& document() const { return document_; }

private:
    // The printer must exist before the dialog's base is built on it.
    ReportPreview(std::unique_ptr<QPrinter> printer, catalogue::reports::ReportDocument document,
                  const localisation::TLanguageConvertor& language, QWidget* parent);
    void paintPages(QPrinter* printer);
    void chooseAndSave();

    catalogue::reports::ReportDocument document_;
    UiTexts texts_;
    std::unique_ptr<QPrinter> printer_;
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

// The report preview; see report_preview.h.
#include "ui/reports/report_preview.h"

#include "localisation/language_convertor.h"
#include "printing/report_painter.h"
#include "ui/widgets/keyboard_access.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QToolBar>

namespace zendra::ui {

namespace reports = catalogue::reports;

// The base dialog gets the address of pagePrinter, which lives in the PreviewPrinter base and so
// exists before QPrintPreviewDialog is built. The document is moved into document_, and every
// later repaint, print or PDF reads from that one copy.
ReportPreview::ReportPreview(reports::ReportDocument document,
                             const localisation::TLanguageConvertor& language, QWidget* parent)
    : QPrintPreviewDialog(&pagePrinter, parent), document_(std::move(document)),
      texts_(language, QStringLiteral("reportpreview")) {
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(document_.windowTitle);
    // The printer is set up from the document here, before the paint connection below and before
    // the dialog is shown, so the first preview already uses the report's page setup.
    printing::preparePage(document_, pagePrinter);
    // Whenever the dialog needs its pages, for the preview or for printing, it emits
    // paintRequested with its printer, and paintPages draws the whole document onto it.
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::paintPages);
    savePdf_ = new QAction(texts_.text(1, "Save as PDF"), this);
    savePdf_->setObjectName(QStringLiteral("savePdf"));
    connect(savePdf_, &QAction::triggered, this, &ReportPreview::chooseAndSave);
    // The toolbar is the dialog's own, found by type among its children. If none is found, the PDF
    // action is created but never placed, and no print shortcut is set.
    if (auto* toolbar = findChild<QToolBar*>()) {
        toolbar->addAction(savePdf_);
        // Ctrl+P prints, as in every program that prints.
        const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
        // The Print button is matched by Qt's own translated text with the mnemonic removed. It
        // gets Ctrl+P only when it has no shortcut yet, so an existing binding is left alone.
        for (QAction* action : toolbar->actions()) {
            if (withoutMnemonic(action->text()) == print && action->shortcut().isEmpty())
                action->setShortcut(QKeySequence::Print);
        }
    }
    resize(900, 700);
    convertForm(this, language);
}

void ReportPreview::paintPages(QPrinter* printer) {
    printing::paintReport(document_, *printer);
}

// On success the method returns at once. On failure the translated prefix and the writer's error
// text are joined by one space, e.g. "Error saving report:" + " " + "disk full".
bool ReportPreview::saveAsPdf(const QString& fileName) {
    QString error;
    if (printing::writeReportPdf(document_, fileName, &error))
        return true;
    // The language file cannot keep the text's trailing blank.
    langMessageBox(this, texts_.text(3, "Error saving report:") + QLatin1Char(' ') + error,
                   texts_.text(4, "Error"), QMessageBox::Critical);
    return false;
}

// An empty name from the dialog means it was cancelled, and nothing is written. The result of
// saveAsPdf is ignored because it has already shown its own error box.
void ReportPreview::chooseAndSave() {
    QString name =
        QFileDialog::getSaveFileName(this, texts_.text(1, "Save as PDF"), QString(),
                                     texts_.text(2, "PDF files") + QStringLiteral(" (*.pdf)"));
    if (name.isEmpty())
        return;
    // The check ignores case, so "Report.PDF" is kept as it is, while "report" becomes
    // "report.pdf".
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    saveAsPdf(name);
}

// The lambda captures the convertor by reference, so the convertor must outlive every presenter
// made here. Each call builds a new preview on the stack, copying the document into it, and blocks
// in exec() until the preview is closed.
ReportPresenter previewPresenter(const localisation::TLanguageConvertor& language) {
    return [&language](QWidget* parent, const reports::ReportDocument& document) {
        ReportPreview preview(document, language, parent);
        preview.exec();
    };
}

void showReportFailure(QWidget* parent, platform::ErrorSink& errors,
                       const reports::ReportFailure& failure) {
    // errorWindow picks the error sink, which receives both the text and the details. Otherwise a
    // critical box shows the text under the caption, and the details are not shown.
    if (failure.errorWindow) {
        errors.report({failure.text, failure.details});
        return;
    }
    langMessageBox(parent, failure.text, failure.caption, QMessageBox::Critical);
}

} // namespace zendra::ui

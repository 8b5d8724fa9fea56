// The main window's report commands: the PLU list by device, the sales reports,
// the upload log, the transactional reports and the PLU list of the selected
// department or group.
#include "catalogue/reports/upload_log_report.h"
#include "catalogue/tdm1.h"
#include "printing/upload_log_texts.h"
#include "ui/main/tree_form.h"
#include "ui/reports/group_plu_list_form.h"
#include "ui/reports/report_choice_form.h"
#include "ui/reports/select_device_form.h"
#include "ui/reports/trans_reports_form.h"

namespace zendra::ui {

namespace reports = catalogue::reports;

void TTreeForm::BindingReport() {
    TFSelectDevice window(dm_, reportPresenter_, this);
    window.exec();
}

void TTreeForm::SalesReport() {
    TFReportChoice window(dm_, reportPresenter_, this);
    window.exec();
}

void TTreeForm::UploadLogReport() {
    const reports::ReportResult result = reports::uploadLogReport(
        dm_.connection(), dm_.texts(), printing::uploadLogTexts(dm_.texts()), QDate::currentDate());
    if (!result.document) {
        showReportFailure(this, dm_.errors(), result.failure);
        return;
    }
    reportPresenter_(this, *result.document);
}

void TTreeForm::TransactionReports() {
    TFTransReports window(dm_, reportPresenter_, csvSaveDialog(dm_.texts()), this);
    window.exec();
}

void TTreeForm::PrintReport() {
    if (selection_.level != TreeLevel::Department && selection_.level != TreeLevel::Group)
        return;
    const bool group = selection_.level == TreeLevel::Group;
    TFGroupPluList window(
        dm_, group ? reports::GroupListMode::Group : reports::GroupListMode::Department,
        group ? selection_.group : selection_.department, reportPresenter_, this);
    window.exec();
}

} // namespace zendra::ui

// TFReportChoice: the sales report choice. A device, the selected device or all
// devices, a date and the period around it (day, week up to it, its month or
// its year); "Show report" previews the sales report by device or the total
// over all devices and closes the window. "All devices" is not offered while
// groups are bound to devices.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/reports/sales_report.h"
#include "ui/reports/report_preview.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QDateEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFReportChoice : public QDialog {
    Q_OBJECT
public:
    TFReportChoice(catalogue::TDM1& dm, ReportPresenter presenter, QWidget* parent = nullptr);

    void ShowReport();

    QListWidget* devices() const { return devices_; }
    QRadioButton* selectedDevice() const { return selected_; }
    QRadioButton* allDevices() const { return all_; }
    QDateEdit* date() const { return date_; }
    QRadioButton* periodButton(catalogue::reports::SalesPeriod period) const;
    QPushButton* showButton() const { return show_; }

private:
    catalogue::TDM1& dm_;
    ReportPresenter presenter_;
    UiTexts texts_;
    QListWidget* devices_ = nullptr;
    QRadioButton* selected_ = nullptr;
    QRadioButton* all_ = nullptr;
    QDateEdit* date_ = nullptr;
    QRadioButton* periods_[4] = {};
    QPushButton* show_ = nullptr;
};

} // namespace zendra::ui

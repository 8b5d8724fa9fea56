// The sales report choice; see report_choice_form.h.
#include "ui/reports/report_choice_form.h"

#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/tdm1.h"
#include "ui/reports/device_list_box.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace reports = catalogue::reports;

TFReportChoice::TFReportChoice(catalogue::TDM1& dm, ReportPresenter presenter, QWidget* parent)
    : QDialog(parent), dm_(dm), presenter_(std::move(presenter)),
      texts_(dm.texts(), QStringLiteral("repcfg")) {
    setObjectName(QStringLiteral("reportChoice"));
    setWindowTitle(texts_.text(3, "Select report"));
    auto* layout = new QVBoxLayout(this);

    auto* deviceBox = new QGroupBox(texts_.text(4, "Device list"), this);
    auto* deviceLayout = new QVBoxLayout(deviceBox);
    // The list starts with its first device current, so a report can be shown without picking one.
    devices_ = deviceListBox(dm_.connection(), deviceBox);
    deviceLayout->addWidget(devices_);
    layout->addWidget(deviceBox);

    auto* forBox = new QGroupBox(texts_.text(5, "Report for"), this);
    auto* forLayout = new QHBoxLayout(forBox);
    // selected_ and all_ share forBox and the period buttons share timeBox, so the two sets of
    // radio buttons are exclusive separately.
    selected_ = new QRadioButton(texts_.wide(6, "Selected device"), forBox);
    all_ = new QRadioButton(texts_.wide(7, "All devices"), forBox);
    selected_->setChecked(true);
    // When groups are bound to devices, all_ is disabled; ShowReport checks isEnabled as well as
    // isChecked.
    all_->setEnabled(!dm_.settings().Communication.GroupToDVC);
    forLayout->addWidget(selected_);
    forLayout->addWidget(all_);
    layout->addWidget(forBox);

    auto* timeBox = new QGroupBox(texts_.text(8, "Time interval"), this);
    auto* timeLayout = new QHBoxLayout(timeBox);
    date_ = new QDateEdit(QDate::currentDate(), timeBox);
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    timeLayout->addWidget(date_);
    // text-table periodTexts: repcfg
    const std::pair<int, const char*> periodTexts[] = {
        {9, "Day"}, {10, "Week"}, {11, "Month"}, {12, "Year"}};
    for (int i = 0; i < 4; ++i) {
        // Button i stands for SalesPeriod(i) in both periodButton and ShowReport, so the buttons
        // must follow the enum's order.
        periods_[i] =
            new QRadioButton(texts_.wide(periodTexts[i].first, periodTexts[i].second), timeBox);
        timeLayout->addWidget(periods_[i]);
    }
    periods_[0]->setChecked(true);
    layout->addWidget(timeBox);

    auto* buttons = new QHBoxLayout;
    show_ = new QPushButton(texts_.text(13, "Show report"), this);
    show_->setObjectName(QStringLiteral("showReport"));
    auto* cancel = new QPushButton(texts_.text(14, "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(show_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(show_, &QPushButton::clicked, this, &TFReportChoice::ShowReport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    convertForm(this, dm_.texts());
}

QRadioButton* TFReportChoice::periodButton(reports::SalesPeriod period) const {
    // Indexes periods_ by the enum's value, matching the order in which the buttons were built.
    return periods_[int(period)];
}

void TFReportChoice::ShowReport() {
    // Day is the default if no period button is checked.
    reports::SalesPeriod period = reports::SalesPeriod::Day;
    for (int i = 0; i < 4; ++i)
        if (periods_[i]->isChecked())
            period = reports::SalesPeriod(i);
    reports::ReportResult result;
    // Checking isEnabled as well means a checked but disabled "All devices" never produces the
    // total report.
    if (all_->isChecked() && all_->isEnabled()) {
        result = reports::salesReportTotal(dm_.connection(), dm_.texts(), period, date_->date());
    } else {
        const auto device = chosenDevice(*devices_);
        // With no device current, the click does nothing and the window stays open.
        if (!device)
            return;
        result = reports::salesReportByDevice(dm_.connection(), dm_.texts(), *device, period,
                                              date_->date());
    }
    // A missing document means the report failed. The failure is passed to showReportFailure along
    // with dm_.errors(), and the window stays open.
    if (!result.document) {
        showReportFailure(this, dm_.errors(), result.failure);
        return;
    }
    presenter_(this, *result.document);
    // The window closes only after a report has been presented.
    accept();
}

} // namespace zendra::ui

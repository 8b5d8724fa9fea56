// The transactional report dialog; see trans_reports_form.h.
#include "ui/reports/trans_reports_form.h"

#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/reports/trans_report_output.h"
#include "catalogue/tdm1.h"
#include "platform/safe_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace zendra::ui {

namespace reports = catalogue::reports;

namespace {
// The date part of stored times of day.
const QDate kDayZero(1899, 12, 30);
} // namespace

// The lambda holds the convertor by reference and builds a fresh text table and file dialog on
// every call. Cancelling, or accepting with no selected file, yields an empty string, which
// callers treat as "do nothing".
CsvFileChooser csvSaveDialog(const localisation::TLanguageConvertor& language) {
    // The language outlives every window.
    return [&language](QWidget* parent) {
        const UiTexts texts(language, QStringLiteral("fmTransRepWelcome"));
        QFileDialog dialog(parent, texts.text(22, "Экспорт отчета в файл"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A typed name without a suffix gets ".csv" added by the dialog, e.g. "june" becomes
        // "june.csv".
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setNameFilters({QStringLiteral("CSV (*.csv)"), texts.text(23, "Все файлы (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
}

// Everything is built in the constructor. The saved DI-90 and shift-start values are loaded before
// their change handlers are connected, and every button action later reads the controls again
// through options().
TFTransReports::TFTransReports(catalogue::TDM1& dm, ReportPresenter presenter,
                               CsvFileChooser chooser, QWidget* parent)
    : QDialog(parent), dm_(dm), presenter_(std::move(presenter)), chooser_(std::move(chooser)),
      texts_(dm.texts(), QStringLiteral("fmTransRepWelcome")) {
    setObjectName(QStringLiteral("transReports"));
    setWindowTitle(texts_.text(3, "Transactional reports"));
    auto* layout = new QVBoxLayout(this);
    di90_ = new QCheckBox(texts_.wide(4, "DI-90 reports"), this);
    di90_->setObjectName(QStringLiteral("di90"));
    layout->addWidget(di90_);

    auto* params = new QGroupBox(texts_.text(5, "Transactional report parameters"), this);
    auto* form = new QFormLayout(params);
    devices_ = new QComboBox(params);
    devices_->setObjectName(QStringLiteral("devices"));
    // Index 0 of each combo box is "All" and carries no data. Each real entry stores its number as
    // item data, which is why options() treats index 0 as "no filter".
    devices_->addItem(texts_.wide(20, "All"));
    for (const reports::NamedNumber& device : reports::deviceList(dm_.connection()))
        devices_->addItem(device.name, device.number);
    operators_ = new QComboBox(params);
    operators_->setObjectName(QStringLiteral("operators"));
    operators_->addItem(texts_.wide(20, "All"));
    for (const reports::NamedNumber& op : reports::operatorList(dm_.connection()))
        operators_->addItem(op.name, op.number);
    form->addRow(texts_.text(6, "Devices"), devices_);
    form->addRow(texts_.text(7, "Operators"), operators_);
    auto* interval = new QHBoxLayout;
    // The default period is yesterday to today. A window opened on the 10th shows the 9th to the
    // 10th.
    from_ = new QDateEdit(QDate::currentDate().addDays(-1), params);
    to_ = new QDateEdit(QDate::currentDate(), params);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    interval->addWidget(new QLabel(texts_.text(9, "from"), params));
    interval->addWidget(from_);
    interval->addWidget(new QLabel(texts_.text(10, "to"), params));
    interval->addWidget(to_);
    form->addRow(texts_.text(8, "Time interval"), interval);
    // Only the time part of the stored ShiftStart is used.
    shift_ = new QTimeEdit(dm_.settings().Communication.ShiftStart.time(), params);
    shift_->setObjectName(QStringLiteral("shiftStart"));
    shift_->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(texts_.text(11, "Shift start"), shift_);
    layout->addWidget(params);

    auto* groupingBox = new QGroupBox(texts_.text(12, "Grouping"), this);
    auto* groupingLayout = new QHBoxLayout(groupingBox);
    // text-table groupingTexts: fmTransRepWelcome
    const std::pair<int, const char*> groupingTexts[] = {
        {13, "by devices"}, {14, "by operators"}, {15, "no grouping"}};
    // The buttons are stored in the order of the text table: devices, operators, none.
    // groupingButton() and options() index this array by the TransGrouping value, so the enum's
    // values must follow the same order.
    for (int i = 0; i < 3; ++i) {
        groupings_[i] = new QRadioButton(
            texts_.wide(groupingTexts[i].first, groupingTexts[i].second), groupingBox);
        groupingLayout->addWidget(groupings_[i]);
    }
    groupings_[0]->setChecked(true);
    layout->addWidget(groupingBox);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(texts_.text(16, "Save to file"), this);
    save->setObjectName(QStringLiteral("saveToFile"));
    auto* show = new QPushButton(texts_.text(17, "Show report"), this);
    show->setObjectName(QStringLiteral("showReport"));
    auto* cancel = new QPushButton(texts_.text(18, "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(show);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The saved value is applied before the toggled handler is connected, so loading it does not
    // write it back. applyDi90 is therefore called by hand here, once, to set the dependent
    // controls.
    di90_->setChecked(dm_.settings().Communication.DI90Report);
    applyDi90(di90_->isChecked());
    connect(di90_, &QCheckBox::toggled, this, [this](bool checked) {
        // The setting is written first, and then the operator controls are adjusted.
        dm_.settings().WriteDI90Report(checked);
        applyDi90(checked);
    });
    connect(shift_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { dm_.settings().WriteShiftStart(QDateTime(kDayZero, time)); });
    connect(save, &QPushButton::clicked, this, &TFTransReports::SaveToFile);
    connect(show, &QPushButton::clicked, this, &TFTransReports::ShowReport);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    convertForm(this, dm_.texts());
}

// There is no range check: grouping must be one of the three values that index groupings_.
QRadioButton* TFTransReports::groupingButton(reports::TransGrouping grouping) const {
    return groupings_[int(grouping)];
}

// Turning DI-90 on moves an "operators" grouping to "devices", resets the operator choice to
// "All", and disables both. Turning it off only enables them again; the earlier choice is not
// restored.
void TFTransReports::applyDi90(bool checked) {
    QRadioButton* byOperators = groupingButton(reports::TransGrouping::Operators);
    if (checked) {
        if (byOperators->isChecked())
            groupingButton(reports::TransGrouping::Devices)->setChecked(true);
        operators_->setCurrentIndex(0);
    }
    byOperators->setEnabled(!checked);
    operators_->setEnabled(!checked);
}

// Reads the controls fresh on each call, so the result always matches what the window shows at
// that moment.
reports::TransOptions TFTransReports::options() const {
    reports::TransOptions options;
    options.from = from_->date();
    options.to = to_->date();
    options.shiftStart = shift_->time();
    options.di90 = di90_->isChecked();
    if (devices_->currentIndex() > 0)
        options.device = devices_->currentData().toInt();
    // Even with an operator selected, no operator filter is set while DI-90 is on.
    if (operators_->currentIndex() > 0 && !options.di90)
        options.operatorId = operators_->currentData().toInt();
    // The three radio buttons share one group box and so exclude one another, so at most one sets
    // the grouping.
    for (int i = 0; i < 3; ++i)
        if (groupings_[i]->isChecked())
            options.grouping = reports::TransGrouping(i);
    return options;
}

// The wait cursor covers only the report query and is restored before any error box opens. The
// grouping passed in is used only to word the failure message; the query itself reads the options
// again.
std::optional<reports::TransData> TFTransReports::run(reports::TransGrouping grouping) {
    reports::TransFailure failure;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto data = reports::runTransReport(dm_.connection(), options(), dm_.instanceTag(),
                                        QDateTime::currentDateTime(), &failure);
    QApplication::restoreOverrideCursor();
    if (!data)
        showReportFailure(this, dm_.errors(),
                          reports::transFailure(dm_.texts(), grouping, failure));
    return data;
}

void TFTransReports::ShowReport() {
    // On failure run() has already shown the error, so nothing more happens here.
    const auto data = run(options().grouping);
    if (data)
        presenter_(this, reports::transDocument(dm_.texts(), *data));
}

void TFTransReports::SaveToFile() {
    // The grouping is read before the file dialog opens and is used for the messages below. The
    // file is chosen before the report runs, so a cancelled choice costs no query.
    const reports::TransGrouping grouping = options().grouping;
    const QString fileName = chooser_(this);
    if (fileName.isEmpty())
        return;
    const auto data = run(grouping);
    if (!data)
        return;
    QString error;
    // The CSV is built in the system CSV format and written through writeFileSafely. On failure,
    // error holds the reason, which goes into a grouping-specific error box.
    if (!platform::writeFileSafely(
            fileName, reports::transCsv(dm_.texts(), *data, reports::CsvFormat::system()),
            &error)) {
        const auto message = reports::transSaveErrorMessage(dm_.texts(), grouping, error);
        langMessageBox(this, message.text, message.caption, QMessageBox::Critical);
        return;
    }
    const auto message = reports::transSavedMessage(dm_.texts(), grouping);
    // Success is confirmed with a box that has no icon.
    langMessageBox(this, message.text, message.caption, QMessageBox::NoIcon);
}

} // namespace zendra::ui

// TFTransReports: the transactional report dialog. Devices, operators, the
// period with the shift start, the grouping and the DI-90 variant (no operator
// sessions, so no operator choice); "Show report" previews the report, "Save to
// file" writes it as a CSV file. The DI-90 switch and the shift start are
// settings, written back as soon as they change.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/reports/trans_report.h"
#include "ui/reports/report_preview.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

// Asks where to save the CSV file; empty when the user cancelled.
using CsvFileChooser = std::function<QString(QWidget* parent)>;
CsvFileChooser csvSaveDialog(const localisation::TLanguageConvertor& language);

class TFTransReports : public QDialog {
    Q_OBJECT
public:
    TFTransReports(catalogue::TDM1& dm, ReportPresenter presenter, CsvFileChooser chooser,
                   QWidget* parent = nullptr);

    void ShowReport();
    void SaveToFile();
    // The options the controls say.
    catalogue::reports::TransOptions options() const;

    QCheckBox* di90() const { return di90_; }
    QComboBox* devices() const { return devices_; }
    QComboBox* operators() const { return operators_; }
    QDateEdit* fromDate() const { return from_; }
    QDateEdit* toDate() const { return to_; }
    QTimeEdit* shiftStart() const { return shift_; }
    QRadioButton* groupingButton(catalogue::reports::TransGrouping grouping) const;

private:
    void applyDi90(bool checked);
    std::optional<catalogue::reports::TransData> run(catalogue::reports::TransGrouping grouping);

    catalogue::TDM1& dm_;
    ReportPresenter presenter_;
    CsvFileChooser chooser_;
    UiTexts texts_;
    QCheckBox* di90_ = nullptr;
    QComboBox* devices_ = nullptr;
    QComboBox* operators_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTimeEdit* shift_ = nullptr;
    QRadioButton* groupings_[3] = {};
};

} // namespace zendra::ui

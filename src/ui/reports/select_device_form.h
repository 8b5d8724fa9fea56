// TFSelectDevice: the device choice of the PLU list by device. Lists every
// device by name; "Show report" previews the PLU list of the chosen device and
// closes the window.
//
// Threads: GUI thread only.
#pragma once
#include "ui/reports/report_preview.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QListWidget;
class QPushButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFSelectDevice : public QDialog {
    Q_OBJECT
public:
    TFSelectDevice(catalogue::TDM1& dm, ReportPresenter presenter, QWidget* parent = nullptr);

    void ShowReport();

    QListWidget* devices() const { return devices_; }
    QPushButton* showButton() const { return show_; }

private:
    catalogue::TDM1& dm_;
    ReportPresenter presenter_;
    UiTexts texts_;
    QListWidget* devices_ = nullptr;
    QPushButton* show_ = nullptr;
};

} // namespace zendra::ui

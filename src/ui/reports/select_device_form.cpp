// The device choice of the PLU list by device; see select_device_form.h.
#include "ui/reports/select_device_form.h"

#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/tdm1.h"
#include "ui/reports/device_list_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace reports = catalogue::reports;

// The device list is filled once, here, from the connection. A device added while the window is
// open appears only in a window opened later.
TFSelectDevice::TFSelectDevice(catalogue::TDM1& dm, ReportPresenter presenter, QWidget* parent)
    : QDialog(parent), dm_(dm), presenter_(std::move(presenter)),
      texts_(dm.texts(), QStringLiteral("useldvc")) {
    setObjectName(QStringLiteral("selectDevice"));
    setWindowTitle(texts_.text(3, "Select device"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(texts_.text(4, "Active devices"), this));
    devices_ = deviceListBox(dm_.connection(), this);
    layout->addWidget(devices_);
    auto* buttons = new QHBoxLayout;
    show_ = new QPushButton(texts_.text(5, "Show report"), this);
    show_->setObjectName(QStringLiteral("showReport"));
    auto* exit = new QPushButton(texts_.text(6, "Exit"), this);
    exit->setObjectName(QStringLiteral("exit"));
    buttons->addStretch();
    buttons->addWidget(show_);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(show_, &QPushButton::clicked, this, &TFSelectDevice::ShowReport);
    // Exit rejects the dialog, while ShowReport accepts it only after a report has been handed to
    // the presenter. The exec() result therefore tells the caller whether a report was shown.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    convertForm(this, dm_.texts());
}

void TFSelectDevice::ShowReport() {
    // With no device chosen, the click does nothing and the window stays open.
    const auto device = chosenDevice(*devices_);
    if (!device)
        return;
    const reports::ReportResult result =
        reports::pluListByDevice(dm_.connection(), dm_.settings(), dm_.texts(), *device);
    // A failed report leaves the window open, so another device can be tried straight away.
    if (!result.document) {
        showReportFailure(this, dm_.errors(), result.failure);
        return;
    }
    // The presenter runs before accept(). With the modal preview, this window closes only after
    // the preview itself has been closed.
    presenter_(this, *result.document);
    accept();
}

} // namespace zendra::ui

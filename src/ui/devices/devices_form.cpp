// The device list; see devices_form.h.
#include "ui/devices/devices_form.h"

#include "catalogue/device_type_texts.h"
#include "catalogue/schema_codes.h"
#include "catalogue/tdm1.h"
#include "ui/widgets/keyboard_access.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {
namespace {

// Highest valid type code; combo indexes outside 0..this are read as type 0.
constexpr int kHighestType = catalogue::kHighestDeviceType;

} // namespace

TFScales::TFScales(catalogue::TDM1& dm, SelectedDevice& selected, DevicesFormHooks hooks,
                   QWidget* parent)
    : QDialog(parent), dm_(dm), selected_(selected), hooks_(std::move(hooks)),
      texts_(dm.texts(), QStringLiteral("setup")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Active devices"));
    resize(640, 480);

    auto* menu = new QMenuBar(this);
    QMenu* edit = menu->addMenu(texts_.text(4, "Edit"));
    edit->addAction(texts_.text(5, "Install device"), this, &TFScales::Add);
    // The menu calls the same slots as the Add, Save and Delete buttons.
    edit->addAction(texts_.text(6, "Edit properties"), this, &TFScales::Save);
    edit->addAction(texts_.text(7, "Delete device"), this, &TFScales::Delete);
    // Exit and Close both reject(), so done() restores refresh and runs the closed hook.
    menu->addAction(texts_.text(8, "Exit"), this, [this] { reject(); });

    auto* parameters = new QGroupBox(texts_.text(9, "Device parameters"), this);
    auto* ipRow = new QHBoxLayout;
    // Digits only; with at most 3 characters a box takes 0..999, and checkedIp narrows the range
    // later.
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (int i = 0; i < 4; ++i) {
        ip_[i] = new QLineEdit(parameters);
        ip_[i]->setObjectName(QStringLiteral("ip%1").arg(i + 1));
        ip_[i]->setMaxLength(3);
        ip_[i]->setValidator(digits);
        ip_[i]->setFixedWidth(48);
        if (i > 0)
            ipRow->addWidget(new QLabel(QStringLiteral("."), parameters));
        ipRow->addWidget(ip_[i]);
    }
    ipRow->addStretch();
    type_ = new QComboBox(parameters);
    type_->setObjectName(QStringLiteral("type"));
    // The code treats a combo index as the type code (chosenType, ShowCurrentRow), so the entries
    // must stay in code order from 0.
    for (const catalogue::DeviceTypeText& entry : catalogue::kDeviceTypeTexts)
        // text-ids: kDeviceTypeTexts
        type_->addItem(texts_.text(entry.number, entry.text));
    name_ = new QLineEdit(parameters);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(255);
    headWidthLabel_ = new QLabel(texts_.text(20, "Head width, [mm]"), parameters);
    headWidth_ = new QComboBox(parameters);
    headWidth_->setObjectName(QStringLiteral("headWidth"));
    // Index 0 is 75 mm and index 1 is 60 mm; ShowCurrentRow picks index 1 for any stored width
    // other than 75.
    headWidth_->addItems({QStringLiteral("75"), QStringLiteral("60")});
    // Changing the type shows or hides the head width row; ShowCurrentRow blocks this signal and
    // sets the row itself.
    connect(type_, &QComboBox::currentIndexChanged, this,
            [this] { showHeadWidth(catalogue::deviceTypeHasHeadWidth(chosenType())); });

    auto* fields = new QFormLayout;
    fields->addRow(texts_.text(17, "IP address"), ipRow);
    fields->addRow(texts_.text(18, "Device type"), type_);
    fields->addRow(texts_.text(19, "Name"), name_);
    fields->addRow(headWidthLabel_, headWidth_);

    auto* buttons = new QVBoxLayout;
    // text-lookup addButton: setup
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), parameters);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    addShortcut(addButton("add", 10, "Add", &TFScales::Add), Qt::Key_Insert);
    addShortcut(addButton("save", 11, "Save", &TFScales::Save), QKeySequence::Save);
    addShortcut(addButton("delete", 12, "Delete", &TFScales::Delete), QKeySequence::Delete);
    addButton("purgePlu", 13, "Purge PLU", &TFScales::PurgePlu);
    addButton("unblock", 14, "Unblock", &TFScales::Unblock);
    addButton("resetMarks", 15, "Reset markirator flag", &TFScales::ResetMarkiratorFlag);
    addButton("close", 16, "Close", [this] { reject(); });
    buttons->addStretch();

    auto* parameterLayout = new QHBoxLayout(parameters);
    parameterLayout->addLayout(fields, 1);
    parameterLayout->addLayout(buttons);

    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({texts_.text(33, "Scale #"), texts_.text(34, "IP address"),
                                      texts_.text(35, "Scale type"), texts_.text(36, "Name")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setVisible(false);
    // Moving the current row loads that device into the fields and reports it to selected_.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { ShowCurrentRow(); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(parameters);
    layout->addWidget(grid_, 1);
}

QPushButton* TFScales::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void TFScales::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show suspends refresh and rereads; later show events do neither.
    if (refreshHeld_)
        return;
    // A refresh would re-read the tables under the open list.
    dm_.suspendRefresh();
    refreshHeld_ = true;
    Reread();
}

void TFScales::done(int result) {
    QDialog::done(result);
    if (refreshHeld_) {
        dm_.applyRefreshSettings();
        refreshHeld_ = false;
    }
    // The closed hook runs on every close, after the refresh settings are restored.
    if (hooks_.closed)
        hooks_.closed();
}

int TFScales::chosenType() const {
    const int index = type_->currentIndex();
    // Out-of-range indexes, including -1 when nothing is chosen, give type 0.
    return index < 0 || index > kHighestType ? 0 : index;
}

bool TFScales::headWidthShown() const {
    // isHidden reflects the explicit setVisible call, so it answers correctly even before the
    // dialog is shown.
    return !headWidth_->isHidden();
}

void TFScales::showHeadWidth(bool shown) {
    headWidthLabel_->setVisible(shown);
    headWidth_->setVisible(shown);
}

void TFScales::Reread() {
    // The current device is taken before devices_ is replaced, so its row can be found again by
    // number.
    const auto current = currentDevice();
    const auto list = dm_.operations().devices.ListDevices();
    // On a failed read, devices_ and the grid keep their previous contents.
    if (!list) {
        langMessageBox(this, texts_.text(38, "Error updating scales table"),
                       texts_.text(42, "Error"), QMessageBox::Critical);
        return;
    }
    devices_ = *list;
    // Blocks currentCellChanged while rows are rebuilt; selectNumber then shows the chosen row
    // once.
    const QSignalBlocker blocker(grid_);
    grid_->setRowCount(int(devices_.size()));
    for (int row = 0; row < int(devices_.size()); ++row) {
        const catalogue::DeviceRecord& device = devices_.at(row);
        grid_->setItem(row, 0, new QTableWidgetItem(QString::number(device.number)));
        grid_->setItem(row, 1, new QTableWidgetItem(device.ip));
        grid_->setItem(row, 2, new QTableWidgetItem(catalogue::showType(device.type, dm_.texts())));
        grid_->setItem(row, 3, new QTableWidgetItem(device.name));
    }
    // 0 when nothing was selected, which selectNumber treats like any number it cannot find.
    selectNumber(current ? current->number : 0);
}

void TFScales::selectNumber(int number) {
    // An unmatched number selects the first row, and an empty list selects none (-1).
    int row = devices_.isEmpty() ? -1 : 0;
    for (int i = 0; i < int(devices_.size()); ++i) {
        if (devices_.at(i).number == number)
            row = i;
    }
    {
        const QSignalBlocker blocker(grid_);
        // With the signal blocked, ShowCurrentRow below runs exactly once, even when the cell did
        // not change.
        grid_->setCurrentCell(row, 0);
    }
    ShowCurrentRow();
}

std::optional<catalogue::DeviceRecord> TFScales::currentDevice() const {
    const int row = grid_->currentRow();
    // No row, or a row left over from an older list, gives no device.
    if (row < 0 || row >= int(devices_.size()))
        return std::nullopt;
    return devices_.at(row);
}

void TFScales::ShowCurrentRow() {
    const auto device = currentDevice();
    if (!device) {
        // With no device the fields keep their last text; only the head width row is hidden.
        showHeadWidth(false);
        return;
    }
    // Missing parts clear their boxes, e.g. "10.0.5" leaves the fourth box empty.
    const QStringList parts = device->ip.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        ip_[i]->setText(i < parts.size() ? parts.at(i) : QString());
    // The fourth box shows the device number the address gives ("010" is 10).
    if (parts.size() >= 4)
        ip_[3]->setText(QString::number(parts.at(3).toInt()));
    // Out-of-range stored types are shown as type 0, matching chosenType.
    const int type = device->type >= 0 && device->type <= kHighestType ? device->type : 0;
    {
        const QSignalBlocker blocker(type_);
        type_->setCurrentIndex(type);
    }
    name_->setText(device->name);
    const bool hasWidth = catalogue::deviceTypeHasHeadWidth(type);
    showHeadWidth(hasWidth);
    // E.g. width 60 selects index 1 and 75 index 0; types without a head width always select index
    // 0.
    headWidth_->setCurrentIndex(hasWidth && device->headWidth != 75 ? 1 : 0);
    // Every row that is shown becomes the shared selected device.
    selected_.set(device->number, device->type);
}

std::optional<QString> TFScales::checkedIp() {
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // toInt fails on an empty box, so a blank part is rejected before the range check.
        numbers[i] = ip_[i]->text().toInt(&ok);
        if (!ok) {
            langMessageBox(this, texts_.text(43, "Invalid IP adress format"),
                           texts_.text(44, "Error"), QMessageBox::Critical);
            return std::nullopt;
        }
    }
    const auto inRange = [](int value, int low) { return value >= low && value <= 255; };
    if (!inRange(numbers[0], 1) || !inRange(numbers[1], 0) || !inRange(numbers[2], 0) ||
        !inRange(numbers[3], 1)) {
        langMessageBox(this, texts_.text(41, "Invalid IP adress format"), texts_.text(42, "Error"),
                       QMessageBox::Critical);
        return std::nullopt;
    }
    // The boxes are joined as typed, so a part entered as "010" keeps its leading zero.
    return QStringList{ip_[0]->text(), ip_[1]->text(), ip_[2]->text(), ip_[3]->text()}.join(
        QLatin1Char('.'));
}

void TFScales::Add() {
    const auto ip = checkedIp();
    if (!ip)
        return;
    // Read even for types without a head width; the hidden combo still holds its last choice.
    const int width = headWidth_->currentText().toInt();
    // text-lookup warn: setup caption "Error"
    const auto warn = [this](int number, const char* text, int captionNumber) {
        langMessageBox(this, texts_.text(number, text), texts_.text(captionNumber, "Error"),
                       QMessageBox::Warning);
    };
    switch (dm_.operations().devices.AddDevice(*ip, chosenType(), name_->text(), width)) {
    case catalogue::AddDeviceResult::Added:
        Reread();
        // 0 when the IP gives no number, which selectNumber handles like any unmatched number.
        selectNumber(catalogue::deviceNumberFromIp(*ip).value_or(0));
        return;
    case catalogue::AddDeviceResult::InvalidIp:
        warn(41, "Invalid IP adress format", 42);
        return;
    case catalogue::AddDeviceResult::DuplicateIp:
        warn(45, "Duplicate scale number", 46);
        return;
    case catalogue::AddDeviceResult::DuplicateName:
        warn(47, "Duplicate scale name", 48);
        return;
    case catalogue::AddDeviceResult::DuplicateNumber:
        warn(49, "Duplicate scale number", 50);
        return;
    case catalogue::AddDeviceResult::InvalidType:
    case catalogue::AddDeviceResult::Failed:
        return; // the error window has been shown
    }
}

void TFScales::Save() {
    const auto device = currentDevice();
    // The IP is only checked here; UpdateDevice gets number, type, name and width, so edits in the
    // IP boxes do not change the stored address.
    if (!device || !checkedIp())
        return;
    // The grid is reread only when the update reports success.
    if (dm_.operations().devices.UpdateDevice(device->number, chosenType(), name_->text(),
                                              headWidth_->currentText().toInt()))
        Reread();
}

void TFScales::Delete() {
    const auto device = currentDevice();
    if (!device)
        return;
    if (QMessageBox::warning(this, windowTitle(),
                             texts_.text(40, "Are you sure you want to delete scale?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The list is reread whatever the deletion did.
    dm_.operations().deletion.DeleteDevice(device->number);
    Reread();
}

void TFScales::PurgePlu() {
    const auto device = currentDevice();
    if (!device)
        return;
    if (QMessageBox::warning(this, windowTitle(), texts_.text(51, "Purge PLU in current scale?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // selected_ is set to this device before the marks are cleared and the hook runs.
    selected_.set(device->number, device->type);
    // The labeller sends everything again after a purge; a failure here does
    // not stop the purge itself.
    dm_.operations().labellerMarks.ClearMarks(device->number);
    // The purge hook is optional; without it only the labeller marks are cleared.
    if (hooks_.purgePlu)
        hooks_.purgePlu();
}

void TFScales::Unblock() {
    // Clears the busy flag of all devices, not only the selected one, then rereads the list.
    dm_.operations().busyFlag.UnblockAll();
    Reread();
}

void TFScales::ResetMarkiratorFlag() {
    // Clears the marks of every device, with no confirmation and no reread.
    dm_.operations().labellerMarks.ClearAllMarks();
}

} // namespace zendra::ui

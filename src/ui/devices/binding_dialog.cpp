// The binding dialog; see binding_dialog.h.
#include "ui/devices/binding_dialog.h"

#include "catalogue/schema_codes.h"
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {
namespace {

// Fourth grid column, the check box; the itemChanged handler ignores every other column.
constexpr int kMarkColumn = 3;

} // namespace

TFSelWaag::TFSelWaag(catalogue::TDM1& dm, catalogue::BindingKind kind, int objectNumber,
                     const QString& objectText, QWidget* parent)
    : QDialog(parent), dm_(dm), kind_(kind), objectNumber_(objectNumber),
      texts_(dm.texts(), QStringLiteral("selwaag")) {
    convertForm(this, dm.texts());
    // Default title, kept only when the kind's case below sets none, which is Plu.
    setWindowTitle(texts_.text(3, "Bind to scale"));
    resize(520, 420);

    QString title;
    QString label;
    const QString separator = QStringLiteral(": ");
    switch (kind) {
    case catalogue::BindingKind::LabelFormat:
        title = texts_.text(41, "Ling a label format to scales");
        label = texts_.text(42, "Label format #") + separator + objectText;
        break;
    case catalogue::BindingKind::ScrollMessage:
        title = texts_.text(36, "Ling a scrollmessage to scales");
        label = texts_.text(37, "Scrollmessage ") + separator + objectText;
        break;
    case catalogue::BindingKind::Logotype:
        title = texts_.text(38, "Ling a logotype to scales");
        label = texts_.text(39, "Logotype # ") + separator + objectText;
        break;
    case catalogue::BindingKind::Group:
        title = texts_.text(33, "Ling a commodity group to scales");
        // Groups show the caption followed by the number, e.g. caption "Meat" and number 12 give
        // "Meat №12".
        label = objectText + QStringLiteral(" №") + QString::number(objectNumber);
        break;
    case catalogue::BindingKind::Picture:
        title = texts_.text(40, "Ling a picture to scales");
        label = objectText;
        break;
    case catalogue::BindingKind::PictureScroll:
        title = texts_.text(43, "Ling a picture scrolling to scales");
        label = texts_.text(44, "Scrolling #") + separator + objectText;
        break;
    // Plu sets neither title nor label, so the window keeps the default title and the label is
    // empty.
    case catalogue::BindingKind::Plu:
        break;
    }
    if (!title.isEmpty())
        setWindowTitle(title);
    label_ = new QLabel(label, this);
    label_->setObjectName(QStringLiteral("objectLabel"));

    // Number, IP and name columns are plain text; only the fourth column is made user-checkable in
    // fillGrid.
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels(
        {texts_.text(8, "Scale #"), texts_.text(9, "IP Address"),
         dm.texts().GetText(QStringLiteral("setup"), 36, QStringLiteral("Name")),
         texts_.text(10, "Loading flag")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setVisible(false);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != kMarkColumn)
            return;
        // Rows match devices_ because fillGrid writes them in that order; value() gives a default
        // record instead of failing on an out-of-range row.
        const int device = devices_.value(item->row()).number;
        // marked_ is a set, so ticking an already-marked device keeps a single entry.
        if (item->checkState() == Qt::Checked)
            marked_.insert(device);
        else
            marked_.remove(device);
    });

    auto* buttons = new QHBoxLayout;
    // text-lookup addButton: selwaag
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    addButton("bindAll", 4, "Bind All", &TFSelWaag::BindAll);
    addButton("unbindAll", 5, "Unbind All", &TFSelWaag::UnbindAll);
    buttons->addStretch();
    addButton("save", 6, "Save", &TFSelWaag::SaveCommand);
    addButton("exit", 7, "Exit", &TFSelWaag::ExitCommand);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);

    // Devices and their marks are read when the dialog is made, so a caller
    // sees the same state before and after showing it.
    const auto devices = dm.operations().devices.ListDevices();
    // A failed ListDevices gives an empty list rather than an error, so the grid simply stays
    // empty.
    for (const catalogue::DeviceRecord& device :
         devices.value_or(QList<catalogue::DeviceRecord>{})) {
        // Groups list every device; other kinds list only devices whose type isScaleListType
        // accepts.
        if (kind == catalogue::BindingKind::Group || catalogue::isScaleListType(device.type))
            devices_ << device;
    }
    // Only bindings of listed devices become marks, so a bound device filtered out above is never
    // in marked_.
    if (const auto bound = dm.operations().bindings.ShowBindings(kind, objectNumber)) {
        for (const catalogue::DeviceRecord& device : std::as_const(devices_)) {
            if (bound->contains(device.number))
                marked_.insert(device.number);
        }
    }
    fillGrid();
}

QPushButton* TFSelWaag::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

QList<int> TFSelWaag::listedDevices() const {
    QList<int> numbers;
    for (const catalogue::DeviceRecord& device : devices_)
        numbers << device.number;
    return numbers;
}

void TFSelWaag::fillGrid() {
    // Blocks itemChanged while rows are rebuilt, so filling the grid does not run the mark
    // handler.
    const QSignalBlocker blocker(grid_);
    grid_->setRowCount(int(devices_.size()));
    for (int row = 0; row < int(devices_.size()); ++row) {
        const catalogue::DeviceRecord& device = devices_.at(row);
        const QStringList cells{QString::number(device.number), device.ip, device.name};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Text cells are only enabled and selectable, never editable.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid_->setItem(row, column, item);
        }
        auto* mark = new QTableWidgetItem;
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Check states are rebuilt from marked_, which stays the single source of the ticks.
        mark->setCheckState(marked_.contains(device.number) ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, kMarkColumn, mark);
    }
}

void TFSelWaag::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // refreshHeld_ makes repeated show events suspend the refresh only once.
    if (!refreshHeld_) {
        dm_.suspendRefresh();
        refreshHeld_ = true;
    }
}

// done() runs for both accept (Save) and reject (Exit), so the suspended refresh is restored on
// either path.
void TFSelWaag::done(int result) {
    QDialog::done(result);
    if (refreshHeld_) {
        dm_.applyRefreshSettings();
        refreshHeld_ = false;
    }
}

void TFSelWaag::setAllMarks(bool mark) {
    // Bind All marks every listed device and Unbind All none; devices outside the grid are never
    // added.
    marked_.clear();
    if (mark) {
        for (const catalogue::DeviceRecord& device : std::as_const(devices_))
            marked_.insert(device.number);
    }
    fillGrid();
}

void TFSelWaag::BindAll() {
    setAllMarks(true);
}

void TFSelWaag::UnbindAll() {
    setAllMarks(false);
}

void TFSelWaag::SaveCommand() {
    if (!confirm(this, texts_.text(62, "Exit and save changes?"), texts_.text(63, "Confirmation")))
        return;
    // The dialog is hidden while SaveBindings runs; accept() then closes it and done() restores
    // refresh.
    hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dm_.operations().bindings.SaveBindings(kind_, objectNumber_, marked_);
    QApplication::restoreOverrideCursor();
    accept();
}

// Cancel in the confirmation keeps the dialog open with its current marks.
void TFSelWaag::ExitCommand() {
    if (confirm(this, texts_.text(64, "Exit and discard changes?"),
                texts_.text(65, "Confirmation")))
        reject();
}

} // namespace zendra::ui

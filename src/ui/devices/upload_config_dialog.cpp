// The upload configuration dialog; see upload_config_dialog.h.
#include "ui/devices/upload_config_dialog.h"

#include "catalogue/schema_codes.h"
#include "catalogue/tdm1.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {
namespace {

// The fifth column holds the tick, the only cell the user can check; the itemChanged handler
// ignores every other column.
constexpr int kUploadColumn = 4;
constexpr int kVisibleRows = 11;

} // namespace

TFUpldConf::TFUpldConf(catalogue::TDM1& dm, int userId, QWidget* parent)
    : QDialog(parent), dm_(dm), userId_(userId), texts_(dm.texts(), QStringLiteral("upldconf")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Uploading configurator"));

    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({texts_.text(4, "Number"), texts_.text(5, "IP address"),
                                      texts_.text(6, "Name"), texts_.text(7, "Dev. type"),
                                      texts_.text(8, "Upload")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setVisible(false);
    grid_->setColumnWidth(2, 180);
    const int rowHeight = grid_->verticalHeader()->defaultSectionSize();
    // The minimum height fits the header, eleven rows and a 4-pixel margin.
    grid_->setMinimumHeight(grid_->horizontalHeader()->sizeHint().height() +
                            rowHeight * kVisibleRows + 4);
    // Each changed tick is stored at once. If the stored value succeeds, the row cache follows; if
    // it fails, Reread puts the grid back to what is stored. A change that matches the cache, such
    // as an echo of a refill, does nothing.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != kUploadColumn || item->row() >= int(rows_.size()))
            return;
        catalogue::UploadConfigurationRow& row = rows_[item->row()];
        const bool active = item->checkState() == Qt::Checked;
        if (active == row.active)
            return;
        if (dm_.operations().devices.SetUploadActive(userId_, row.device, active))
            row.active = active;
        else
            Reread();
    });

    auto* buttons = new QHBoxLayout;
    // text-lookup addButton: upldconf
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    addButton("selectAll", 9, "Select all", &TFUpldConf::SelectAll);
    addButton("unselectAll", 10, "Unselect all", &TFUpldConf::UnselectAll);
    buttons->addStretch();
    // Save only closes the dialog, because every tick has already been stored.
    addButton("save", 11, "Save", [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(640, sizeHint().height());
}

QPushButton* TFUpldConf::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

void TFUpldConf::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every show reads the rows again, so the grid reflects changes made since the last show.
    Reread();
}

void TFUpldConf::Reread() {
    const auto rows = dm_.operations().devices.UploadConfiguration(userId_);
    // If the rows cannot be read, the error box appears and both rows_ and the grid keep their
    // previous contents.
    if (!rows) {
        langMessageBox(this, texts_.text(13, "Error preparing uploading configuration"),
                       texts_.text(14, "Error"), QMessageBox::Critical);
        return;
    }
    rows_ = *rows;
    // While the grid is refilled its signals are blocked, so setting the cells never reaches the
    // itemChanged handler.
    const QSignalBlocker blocker(grid_);
    grid_->setRowCount(int(rows_.size()));
    for (int row = 0; row < int(rows_.size()); ++row) {
        const catalogue::UploadConfigurationRow& entry = rows_.at(row);
        const QStringList cells{QString::number(entry.device), entry.ip, entry.name,
                                catalogue::showType(entry.type, dm_.texts())};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // The four text cells can be selected but not edited.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid_->setItem(row, column, item);
        }
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        tick->setCheckState(entry.active ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, kUploadColumn, tick);
    }
}

void TFUpldConf::SelectAll() {
    // The result of SetAllUploadActive is not checked; the Reread after it shows whatever is
    // actually stored.
    dm_.operations().devices.SetAllUploadActive(userId_, true);
    Reread();
}

void TFUpldConf::UnselectAll() {
    dm_.operations().devices.SetAllUploadActive(userId_, false);
    Reread();
}

} // namespace zendra::ui

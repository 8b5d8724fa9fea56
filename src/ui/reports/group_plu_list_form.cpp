// The group PLU list window; see group_plu_list_form.h.
#include "ui/reports/group_plu_list_form.h"

#include "catalogue/tdm1.h"
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/themed_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {

namespace reports = catalogue::reports;

TFGroupPluList::TFGroupPluList(catalogue::TDM1& dm, reports::GroupListMode mode, qint64 code,
                               ReportPresenter presenter, QWidget* parent)
    : QDialog(parent), dm_(dm), mode_(mode), code_(code), presenter_(std::move(presenter)),
      texts_(dm.texts(), QStringLiteral("fmGRP")) {
    setObjectName(QStringLiteral("groupPluList"));
    setWindowTitle(texts_.text(3, "PLU list"));
    auto* layout = new QVBoxLayout(this);
    // Four columns: number, full name, barcode and price. Only the name column stretches.
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({texts_.text(4, "PLU #"), texts_.text(5, "PLU name"),
                                      texts_.text(6, "Barcode"), texts_.text(7, "Price")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A click on a header title runs the query again in a new order; see sortByColumn.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TFGroupPluList::sortByColumn);
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton(themedIcon(QStringLiteral("document-print")), texts_.text(8, "Print"),
                             this);
    print_->setObjectName(QStringLiteral("print"));
    addShortcut(print_, QKeySequence::Print);
    auto* close = new QPushButton(texts_.text(9, "Close"), this);
    close->setObjectName(QStringLiteral("close"));
    buttons->addStretch();
    buttons->addWidget(print_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, &TFGroupPluList::Print);
    // Close accepts the dialog rather than rejecting it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(640, 480);
    convertForm(this, dm_.texts());
    // The first load happens during construction, so a failure shows its message before the window
    // is shown.
    Reload(reports::GroupListOrder::ByNumber);
}

void TFGroupPluList::sortByColumn(int column) {
    // Only the number and name columns sort; clicks on the barcode or price titles are ignored.
    if (column == 0)
        Reload(reports::GroupListOrder::ByNumber);
    else if (column == 1)
        Reload(reports::GroupListOrder::ByName);
}

bool TFGroupPluList::Reload(reports::GroupListOrder order) {
    QString error;
    // The wait cursor is restored before any message box, so the error is shown with the normal
    // cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto rows = reports::groupListRows(dm_.connection(), mode_, code_, order, &error);
    QApplication::restoreOverrideCursor();
    // On failure, rows_ and the grid keep their previous contents.
    if (!rows) {
        langMessageBox(this, texts_.text(11, "Error working with database"),
                       texts_.text(12, "Error"), QMessageBox::Critical);
        return false;
    }
    // rows_ keeps the order just loaded, and Print uses that order.
    rows_ = std::move(*rows);
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const reports::GroupListRow& row = rows_[std::size_t(r)];
        const QString cells[] = {QString::number(row.plu), row.fullName, row.barcode,
                                 QString::number(row.price, 'f', 2)};
        for (int c = 0; c < 4; ++c)
            grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    return true;
}

void TFGroupPluList::Print() {
    // The printed document is built from rows_ in their current order, not from the grid's cells.
    presenter_(this, reports::groupListDocument(dm_.texts(), mode_, rows_));
}

} // namespace zendra::ui

// The scale operator list; see scale_operators_form.h.
#include "ui/editor/scale_operators_form.h"

#include "catalogue/tdm1.h"
#include "ui/editor/scale_operator_dialog.h"
#include "ui/keyboard_access.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {

TfrmScaleOpers::TfrmScaleOpers(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("fmScaleOpers")) {
    setWindowTitle(texts_.text(3, "Scale operators"));
    grid_ = new QTableWidget(0, 4, this);
    grid_->setHorizontalHeaderLabels({texts_.text(4, "Operator ID"),
                                      texts_.text(5, "Operator name"), texts_.text(6, "First PLU"),
                                      texts_.text(7, "Last PLU")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // Headings in full, in either language.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* buttons = new QHBoxLayout;
    // text-lookup addButton: fmScaleOpers
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
        return button;
    };
    addShortcut(addButton("new", 8, "&New...", &TfrmScaleOpers::NewCommand), Qt::Key_Insert);
    edit_ = addButton("edit", 9, "&Edit...", &TfrmScaleOpers::EditCommand);
    addShortcut(edit_, Qt::Key_F2);
    delete_ = addButton("delete", 10, "&Delete", &TfrmScaleOpers::DeleteCommand);
    addShortcut(delete_, QKeySequence::Delete);
    buttons->addStretch();
    addButton("close", 11, "&Close", &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TfrmScaleOpers::EditCommand);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(520, 360);
    convertForm(this, dm.texts());
    fillGrid();
}

void TfrmScaleOpers::fillGrid(int selectId) {
    QString error;
    const auto list = catalogue::ScaleOperators(dm_.operations().context).List(&error);
    if (!list) {
        langMessageBox(this, texts_.text(15, "Error working with database") + u'\n' + error,
                       texts_.text(16, "Error"), QMessageBox::Critical);
    }
    operators_ = list.value_or(std::vector<catalogue::ScaleOperator>{});
    grid_->setRowCount(int(operators_.size()));
    int selected = operators_.empty() ? -1 : 0;
    for (int row = 0; row < int(operators_.size()); ++row) {
        const catalogue::ScaleOperator& op = operators_[std::size_t(row)];
        const QStringList cells{QString::number(op.id), op.name, QString::number(op.firstPlu),
                                QString::number(op.lastPlu)};
        for (int column = 0; column < cells.size(); ++column)
            grid_->setItem(row, column, new QTableWidgetItem(cells[column]));
        if (op.id == selectId)
            selected = row;
    }
    if (selected >= 0)
        grid_->selectRow(selected);
    delete_->setEnabled(!operators_.empty());
    edit_->setEnabled(!operators_.empty());
}

void TfrmScaleOpers::NewCommand() {
    TfrmScaleOper dialog(dm_, std::nullopt, this);
    dialog.exec();
    fillGrid();
}

void TfrmScaleOpers::EditCommand() {
    const int row = grid_->currentRow();
    if (row < 0 || row >= int(operators_.size()))
        return;
    const int id = operators_[std::size_t(row)].id;
    TfrmScaleOper dialog(dm_, operators_[std::size_t(row)], this);
    dialog.exec();
    fillGrid(id);
}

void TfrmScaleOpers::DeleteCommand() {
    const int row = grid_->currentRow();
    if (row < 0 || row >= int(operators_.size()))
        return;
    // No is the default: Enter alone must not delete an operator.
    QMessageBox box(QMessageBox::Question, texts_.text(14, "Confirmation"),
                    texts_.text(13, "Are you sure you want to delete this operator?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setFont(font());
    if (box.exec() != QMessageBox::Yes)
        return;
    QString error;
    if (catalogue::ScaleOperators(dm_.operations().context)
            .Delete(operators_[std::size_t(row)].id, &error) != catalogue::OperatorResult::Ok) {
        langMessageBox(this, texts_.text(15, "Error working with database") + u'\n' + error,
                       texts_.text(16, "Error"), QMessageBox::Critical);
    }
    fillGrid();
}

} // namespace zendra::ui

// The scale operator list; see scale_operators_form.h.
#include "ui/editor/scale_operators_form.h"

#include "catalogue/tdm1.h"
#include "ui/editor/scale_operator_dialog.h"
#include "ui/widgets/keyboard_access.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace zendra::ui {

// The operators as the grid shows them. The whole list is replaced at once:
// cells set one by one on a shown grid made it measure its columns again for
// every cell, which took minutes with thousands of operators.
class ScaleOperatorsModel : public QAbstractTableModel {
public:
    // The form supplies the headings in column order, and columnCount is their count.
    ScaleOperatorsModel(QStringList headings, QObject* parent)
        : QAbstractTableModel(parent), headings_(std::move(headings)) {}

    void replace(std::vector<catalogue::ScaleOperator> operators) {
        // The vector is swapped between the reset calls, so an attached view rebuilds once per
        // fill instead of once per cell.
        beginResetModel();
        operators_ = std::move(operators);
        endResetModel();
    }
    const std::vector<catalogue::ScaleOperator>& operators() const { return operators_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat: any valid parent has no rows or columns.
        return parent.isValid() ? 0 : int(operators_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(headings_.size());
    }
    // Only display text is given. Columns 0 to 3 are id, name, first PLU and last PLU, with the
    // numbers turned into text; other columns and roles return nothing.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
            return {};
        const catalogue::ScaleOperator& op = operators_[std::size_t(index.row())];
        switch (index.column()) {
        case 0:
            return QString::number(op.id);
        case 1:
            return op.name;
        case 2:
            return QString::number(op.firstPlu);
        case 3:
            return QString::number(op.lastPlu);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headings_.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList headings_;
    std::vector<catalogue::ScaleOperator> operators_;
};

TfrmScaleOpers::TfrmScaleOpers(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("fmScaleOpers")) {
    setWindowTitle(texts_.text(3, "Scale operators"));
    model_ =
        new ScaleOperatorsModel({texts_.text(4, "Operator ID"), texts_.text(5, "Operator name"),
                                 texts_.text(6, "First PLU"), texts_.text(7, "Last PLU")},
                                this);
    grid_ = new QTableView(this);
    grid_->setModel(model_);
    // The grid is read-only with single whole-row selection, so exactly one operator, the current
    // row, is the target of Edit and Delete.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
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
    // Insert opens New, F2 opens Edit and the Delete key deletes, each through addShortcut on its
    // button.
    addShortcut(addButton("new", 8, "&New...", &TfrmScaleOpers::NewCommand), Qt::Key_Insert);
    edit_ = addButton("edit", 9, "&Edit...", &TfrmScaleOpers::EditCommand);
    addShortcut(edit_, Qt::Key_F2);
    delete_ = addButton("delete", 10, "&Delete", &TfrmScaleOpers::DeleteCommand);
    addShortcut(delete_, QKeySequence::Delete);
    buttons->addStretch();
    addButton("close", 11, "&Close", &QDialog::reject);
    // A double click edits the clicked row, the same as Edit.
    connect(grid_, &QTableView::doubleClicked, this, &TfrmScaleOpers::EditCommand);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(520, 360);
    convertForm(this, dm.texts());
    // The grid is filled last, because fillGrid enables edit_ and delete_, which must exist by
    // then.
    fillGrid();
}

void TfrmScaleOpers::fillGrid(int selectId) {
    QString error;
    const auto list = catalogue::ScaleOperators(dm_.operations().context).List(&error);
    // On a failed read, the message is shown and the grid is then filled with an empty list.
    if (!list) {
        langMessageBox(this, texts_.text(15, "Error working with database") + u'\n' + error,
                       texts_.text(16, "Error"), QMessageBox::Critical);
    }
    model_->replace(list.value_or(std::vector<catalogue::ScaleOperator>{}));
    // Headings and values in full, in either language; measured once per fill.
    grid_->resizeColumnsToContents();
    const auto& operators = model_->operators();
    const auto found = std::find_if(operators.begin(), operators.end(),
                                    [selectId](const auto& op) { return op.id == selectId; });
    // The grid selects the row whose id equals selectId, or else the first row. For example, after
    // editing operator 7, row 7 stays selected; after New or Delete, selectId is 0, so unless some
    // operator has id 0 the first row is selected.
    if (!operators.empty())
        grid_->selectRow(found == operators.end() ? 0 : int(found - operators.begin()));
    // With no operators, Edit and Delete are disabled. A double click still reaches EditCommand,
    // where currentOperator returns null.
    delete_->setEnabled(!operators.empty());
    edit_->setEnabled(!operators.empty());
}

const catalogue::ScaleOperator* TfrmScaleOpers::currentOperator() const {
    const int row = grid_->currentIndex().row();
    const auto& operators = model_->operators();
    // Without a current index the row is -1 and the result is null. The pointer points into the
    // model's vector and lasts only until the next replace.
    return row >= 0 && row < int(operators.size()) ? &operators[std::size_t(row)] : nullptr;
}

void TfrmScaleOpers::NewCommand() {
    TfrmScaleOper dialog(dm_, std::nullopt, this);
    dialog.exec();
    // The list is re-read however the dialog ended. The new id is unknown here, so the selection
    // goes to the first row.
    fillGrid();
}

void TfrmScaleOpers::EditCommand() {
    const catalogue::ScaleOperator* current = currentOperator();
    if (!current)
        return;
    // The id is copied because fillGrid replaces the vector that current points into. The dialog
    // gets its own copy of the operator.
    const int id = current->id;
    TfrmScaleOper dialog(dm_, *current, this);
    dialog.exec();
    fillGrid(id);
}

void TfrmScaleOpers::DeleteCommand() {
    const catalogue::ScaleOperator* current = currentOperator();
    if (!current)
        return;
    const int id = current->id;
    // No is the default: Enter alone must not delete an operator.
    QMessageBox box(QMessageBox::Question, texts_.text(14, "Confirmation"),
                    texts_.text(13, "Are you sure you want to delete this operator?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setFont(font());
    if (box.exec() != QMessageBox::Yes)
        return;
    QString error;
    // A failed delete shows the error, and the list is re-read in either case.
    if (catalogue::ScaleOperators(dm_.operations().context).Delete(id, &error) !=
        catalogue::OperatorResult::Ok) {
        langMessageBox(this, texts_.text(15, "Error working with database") + u'\n' + error,
                       texts_.text(16, "Error"), QMessageBox::Critical);
    }
    fillGrid();
}

} // namespace zendra::ui

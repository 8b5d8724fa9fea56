// TfrmScaleOpers: the list of scale operators with New, Edit and Delete.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/operations/scale_operators.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <functional>

class QTableView;
class QPushButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class ScaleOperatorsModel;

class TfrmScaleOpers : public QDialog {
    Q_OBJECT
public:
    TfrmScaleOpers(catalogue::TDM1& dm, QWidget* parent = nullptr);

    void NewCommand();
    void EditCommand();
    void DeleteCommand();
    QTableView* grid() const { return grid_; }
    QPushButton* deleteButton() const { return delete_; }
    // Re-reads the list, keeping the row of `selectId` selected when present.
    void fillGrid(int selectId = 0);

private:
    // The operator of the current row, or none.
    const catalogue::ScaleOperator* currentOperator() const;

    catalogue::TDM1& dm_;
    UiTexts texts_;
    ScaleOperatorsModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* edit_ = nullptr;
};

} // namespace zendra::ui

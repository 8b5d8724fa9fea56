// TFGroupPluList: the PLUs of one department or group in a read-only grid,
// sorted by number or, after a click on the name column's title, by name.
// "Print" previews the printed list.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/reports/catalogue_lists.h"
#include "ui/reports/report_preview.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFGroupPluList : public QDialog {
    Q_OBJECT
public:
    TFGroupPluList(catalogue::TDM1& dm, catalogue::reports::GroupListMode mode, qint64 code,
                   ReportPresenter presenter, QWidget* parent = nullptr);

    // Runs the query again in the given order; false (message shown) on failure.
    bool Reload(catalogue::reports::GroupListOrder order);
    void Print();

    QTableWidget* grid() const { return grid_; }
    QPushButton* printButton() const { return print_; }

private:
    void sortByColumn(int column);

    catalogue::TDM1& dm_;
    catalogue::reports::GroupListMode mode_;
    qint64 code_;
    ReportPresenter presenter_;
    UiTexts texts_;
    std::vector<catalogue::reports::GroupListRow> rows_;
    QTableWidget* grid_ = nullptr;
    QPushButton* print_ = nullptr;
};

} // namespace zendra::ui

// TFUpldConf: the upload configuration ("Uploading configurator"): the
// logged-in user ticks the devices his uploads serve (USERCNF.UPLDActive).
// A tick is stored as soon as it is made, so closing in any way keeps it.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include "catalogue/operations/devices.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFUpldConf : public QDialog {
    Q_OBJECT
public:
    TFUpldConf(catalogue::TDM1& dm, int userId, QWidget* parent = nullptr);

    void SelectAll();
    void UnselectAll();
    // Reads the user's rows again into the grid.
    void Reread();

    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& name) const;
    const QList<catalogue::UploadConfigurationRow>& rows() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::TDM1& dm_;
    int userId_;
    UiTexts texts_;
    QList<catalogue::UploadConfigurationRow> rows_;
    QTableWidget* grid_ = nullptr;
};

} // namespace zendra::ui

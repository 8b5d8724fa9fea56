// TFSelWaag: the binding dialog ("Bind to scale"). Binds one object (a group,
// label format, scroll message, logotype, picture or picture scroll) to the
// devices ticked in its grid. The ticks are held by the dialog, not in the
// device table, so two workstations binding at once never share them; Save
// hands them to the bindings operation, which applies the kind's rule.
//
// Opened from the catalogue tree (groups) and from the reference editor's
// pages; it knows neither.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include "catalogue/operations/binding_kind.h"
#include "catalogue/operations/devices.h"

#include <QDialog>
#include <QSet>

class QLabel;
class QTableWidget;
class QPushButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFSelWaag : public QDialog {
    Q_OBJECT
public:
    // `objectText` is the object's caption as the caller shows it.
    TFSelWaag(catalogue::TDM1& dm, catalogue::BindingKind kind, int objectNumber,
              const QString& objectText, QWidget* parent = nullptr);

    void BindAll();
    void UnbindAll();
    // "Exit and save changes?"; OK saves and closes, Cancel keeps the dialog.
    void SaveCommand();
    // "Exit and discard changes?"; OK closes without saving.
    void ExitCommand();

    QSet<int> marked() const { return marked_; }
    // Device numbers in grid order.
    QList<int> listedDevices() const;
    QLabel* objectLabel() const { return label_; }
    QTableWidget* grid() const { return grid_; }
    QPushButton* button(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fillGrid();
    void setAllMarks(bool marked);

    catalogue::TDM1& dm_;
    catalogue::BindingKind kind_;
    int objectNumber_;
    UiTexts texts_;
    bool refreshHeld_ = false;
    QList<catalogue::DeviceRecord> devices_;
    QSet<int> marked_;
    QLabel* label_ = nullptr;
    QTableWidget* grid_ = nullptr;
};

} // namespace zendra::ui

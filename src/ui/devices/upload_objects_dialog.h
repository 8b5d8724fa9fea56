// TFSendFile: the upload object kinds ("Upload objects"): the fourteen switches
// of the settings key UPLDFiles that decide what the next upload pass sends.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QCheckBox;

namespace zendra::catalogue {
class TDM1;
struct UPLDFilesSettings;
} // namespace zendra::catalogue

namespace zendra::ui {

class TFSendFile : public QDialog {
    Q_OBJECT
public:
    explicit TFSendFile(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // Switches take the boxes' values and the key is written; the window closes
    // also when writing failed (the switches keep the new values).
    void Save();

    // The box of a switch by its key name ("SHP", "COM", ..., "SYNC").
    QCheckBox* box(const QString& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    catalogue::TDM1& dm_;
    UiTexts texts_;
    QList<QCheckBox*> boxes_;
};

} // namespace zendra::ui

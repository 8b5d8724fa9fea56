// TFParols: the eight scale mode passwords (key PSWD). Save stores what the
// fields hold up to the first empty one; "Upload to scales" asks the engine to
// send the in-memory passwords, saved or not.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <array>
#include <functional>

class QLineEdit;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFParols : public QDialog {
    Q_OBJECT
public:
    // `requestPasswordUpload` raises the engine's password upload request.
    TFParols(catalogue::TDM1& dm, std::function<void()> requestPasswordUpload,
             QWidget* parent = nullptr);

    // Field of PSWD1..PSWD8 (X, S, Z, P, U, R, D, M).
    QLineEdit* field(int password) const { return fields_.at(std::size_t(password - 1)); }

    void Save();
    void UploadToScales();

private:
    catalogue::TDM1& dm_;
    std::function<void()> requestPasswordUpload_;
    UiTexts texts_;
    std::array<QLineEdit*, 8> fields_{};
};

} // namespace zendra::ui

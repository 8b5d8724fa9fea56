// The Logotype page: the logo number, a preview of its image and the BMP file
// that Add stores as a new logo or Save puts in place of the shown one; only a
// monochrome 128 x 64 bitmap is taken. "Bind to scales" opens the binding
// dialog for the logo.
//
// Threads: GUI thread only.
#pragma once
#include "ui/devices/bmp_file_dialog.h"
#include "ui/editor/record_page.h"

class QLabel;
class QLineEdit;

namespace zendra::ui {

class LogotypePage : public RecordPage {
    Q_OBJECT
public:
    LogotypePage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void add() override;

    void setFilePicker(BmpFileDialog::Picker picker) { picker_ = std::move(picker); }
    void browse();
    void bindToScales();
    QLineEdit* fileField() const { return file_; }
    QLabel* preview() const { return preview_; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    bool deleteRow(const QVariant& key) override;

private:
    QLineEdit* number_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLabel* preview_ = nullptr;
    BmpFileDialog::Picker picker_;
};

// Shows a stored bitmap in the label, scaled up so its pixels can be seen.
void showBitmap(QLabel* label, const QByteArray& bytes);

} // namespace zendra::ui

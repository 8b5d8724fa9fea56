// What the pages that store BMP images share: the chosen file with its
// "Browse..." button, a preview of the stored image, and "Bind to scales".
//
// Threads: GUI thread only.
#pragma once
#include "ui/devices/bmp_file_dialog.h"
#include "ui/editor/record_page.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zendra::ui {

class BitmapRecordPage : public RecordPage {
    Q_OBJECT
public:
    void setFilePicker(BmpFileDialog::Picker picker) { picker_ = std::move(picker); }
    // The file chooser; the chosen file goes into the file field.
    void browse();
    // The binding dialog for the shown record (nothing when none is shown).
    virtual void bindToScales() = 0;
    QLineEdit* fileField() const { return file_; }
    QLabel* preview() const { return preview_; }

protected:
    BitmapRecordPage(catalogue::TDM1& dm, catalogue::ReferenceTable table,
                     RecordPageMessages messages, QWidget* parent, const QString& fileObjectName,
                     QSize previewSize);
    // The file field and its "Browse..." button, for the page's form.
    QHBoxLayout* fileRow();
    // Shows a stored bitmap whole, scaled up so its pixels can be seen within
    // the preview size the page gave; empty clears it.
    void showImage(const QByteArray& bytes);

    QLineEdit* file_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* bind_ = nullptr;

private:
    QPushButton* browse_ = nullptr;
    BmpFileDialog::Picker picker_;
    QSize previewSize_;
};

} // namespace zendra::ui

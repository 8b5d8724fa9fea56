// The Label formats page: the format's number and name and the directory of
// its two format files (chosen with the label format directory chooser);
// Add and Save store both files' texts. "Bind to scales" opens the binding
// dialog for the format.
//
// Threads: GUI thread only.
#pragma once
#include "ui/devices/label_format_directory_dialog.h"
#include "ui/editor/record_page.h"

class QLineEdit;

namespace zendra::ui {

class LabelFormatsPage : public RecordPage {
    Q_OBJECT
public:
    LabelFormatsPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void add() override;
    bool save() override;

    void setDirectoryPicker(LabelFormatDirectoryDialog::Picker picker) {
        picker_ = std::move(picker);
    }
    void browse();
    void bindToScales();
    QLineEdit* nameField() const { return name_; }
    QLineEdit* pathField() const { return path_; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    bool deleteRow(const QVariant& key) override;

private:
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* path_ = nullptr;
    LabelFormatDirectoryDialog::Picker picker_;
};

} // namespace zendra::ui

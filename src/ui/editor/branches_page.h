// The Branches page: a branch installation's name and the directory its
// export files are written to (chosen with a folder chooser). Renaming,
// re-pointing and deleting a branch happen here.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/record_page.h"

#include <functional>

class QLineEdit;

namespace zendra::ui {

class BranchesPage : public RecordPage {
    Q_OBJECT
public:
    // Shows the folder chooser (owner, start) and gives the folder or nothing.
    using FolderPicker = std::function<QString(QWidget*, const QString&)>;

    BranchesPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void setFolderPicker(FolderPicker picker) { picker_ = std::move(picker); }
    void chooseFolder();
    QLineEdit* nameField() const { return name_; }
    QLineEdit* directoryField() const { return directory_; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;

private:
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* directory_ = nullptr;
    FolderPicker picker_;
};

} // namespace zendra::ui

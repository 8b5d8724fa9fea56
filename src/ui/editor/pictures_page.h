// The Pictures page: the picture number (1..99), its name, a preview and the
// BMP file that Add stores as a new picture ("Picture №n") or Save puts in
// place of the shown one; a monochrome bitmap at most 64 wide and 264 high is
// taken. "Bind to scales" opens the binding dialog for the picture.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/bitmap_record_page.h"

class QLabel;
class QLineEdit;

namespace zendra::ui {

class PicturesPage : public BitmapRecordPage {
    Q_OBJECT
public:
    PicturesPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void add() override;

    void bindToScales() override;
    QLineEdit* nameField() const { return name_; }

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    bool deleteRow(const QVariant& key) override;

private:
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
};

} // namespace zendra::ui

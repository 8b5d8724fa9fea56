// The Logotype page: the logo number, a preview of its image and the BMP file
// that Add stores as a new logo or Save puts in place of the shown one; only a
// monochrome 128 x 64 bitmap is taken. "Bind to scales" opens the binding
// dialog for the logo.
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/bitmap_record_page.h"

class QLabel;
class QLineEdit;

namespace zendra::ui {

class LogotypePage : public BitmapRecordPage {
    Q_OBJECT
public:
    LogotypePage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void add() override;

    void bindToScales() override;

protected:
    void showRow(const catalogue::ReferenceRow* row) override;
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    bool deleteRow(const QVariant& key) override;

private:
    QLineEdit* number_ = nullptr;
};

} // namespace zendra::ui

// The HI-700 page: the HI-700 fields of one PLU (amount per box by weight or
// by count, pause between boxes, receipt copies, barcode format, boxes per
// pallet), stepping through the PLUs in number order. Save writes them into the
// PLU; PLUs are added and deleted on the PLU page.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/plu_page_store.h"
#include "ui/editor/reference_editor.h"
#include "ui/widgets/ui_texts.h"

#include <optional>

class QLineEdit;

namespace zendra::ui {

class PluHi700Panel;

class Hi700Page : public OptionsPageWidget {
    Q_OBJECT
public:
    Hi700Page(catalogue::TDM1& dm, QWidget* parent = nullptr);

    void showObject(qint64 object) override;
    void previous() override;
    void next() override;
    void add() override {}
    bool save() override;
    void remove() override {}

    std::optional<qint64> currentPlu() const { return current_; }
    PluHi700Panel* fields() const { return fields_; }

private:
    void show(std::optional<qint64> number);
    void message(int number, const char* text, QMessageBox::Icon icon);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    PluHi700Panel* fields_ = nullptr;
    std::optional<qint64> current_;
};

} // namespace zendra::ui

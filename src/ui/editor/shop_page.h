// The Shop page: the three shop name rows and their font sizes (kept in the
// settings store, key SHOP).
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/text_rows_page.h"

namespace zendra::ui {

class ShopPage : public TextRowsPage {
    Q_OBJECT
public:
    ShopPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    bool saveSettings() override;

protected:
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    void stored(bool adding) override;
};

} // namespace zendra::ui

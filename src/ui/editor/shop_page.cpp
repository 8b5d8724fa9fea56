// The Shop page; see shop_page.h.
#include "ui/editor/shop_page.h"

#include "catalogue/tdm1.h"

#include <QLineEdit>

namespace zendra::ui {

// text-numbers deleteQuestions: options 382 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 306 +1 "Error!" "No records to edit"
ShopPage::ShopPage(catalogue::TDM1& dm, QWidget* parent)
    : TextRowsPage(dm, catalogue::referenceTables::shops(),
                   {268, "Error working with \"Shops\" table", 308,
                    "Error working with \"shops\" table", 306, 382, 384,
                    "Error working with \"shops\" table"},
                   3, 98, 98, parent) {
    // The three codes from SHOP go to the three rows in order.
    const auto& shop = dm.settings().SHOP;
    showFontCodes({shop.FontSize1, shop.FontSize2, shop.FontSize3});
}

// The first row is required, with a different message when adding than when editing. rowTexts then
// also checks that every row has a font size.
std::optional<QVariantList> ShopPage::checkedValues(bool adding) {
    if (row(1)->text().trimmed().isEmpty()) {
        if (adding)
            error(266, "First row is empty");
        else
            error(304, "First row of name is empty");
        return std::nullopt;
    }
    return rowTexts();
}

QVariant ShopPage::nextKey() {
    const int number = dm_.operations().numbering.NextShopNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

// After a record is stored, the font sizes are saved as well; the result of saveSettings is not
// checked here.
void ShopPage::stored(bool) {
    saveSettings();
}

// A -1 from fontCodes means a box has no selection. This is checked before any field is set, so on
// that error SHOP is left unchanged. The codes are written by position, one per row.
bool ShopPage::saveSettings() {
    const QList<int> codes = fontCodes();
    if (codes.contains(-1)) {
        error(240, "Font sise not selected");
        return false;
    }
    auto& shop = dm_.settings().SHOP;
    shop.FontSize1 = codes[0];
    shop.FontSize2 = codes[1];
    shop.FontSize3 = codes[2];
    if (!dm_.settings().SaveSHOP()) {
        error(258, "Error saving registry");
        return false;
    }
    return true;
}

} // namespace zendra::ui

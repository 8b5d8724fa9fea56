// The Ingredients page; see ingredients_page.h.
#include "ui/editor/ingredients_page.h"

#include "catalogue/tdm1.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace zendra::ui {

namespace {
// The number of text rows; font sizes are numbered 1 to kRows.
constexpr int kRows = 15;
}

// text-numbers deleteQuestions: options 378 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
IngredientsPage::IngredientsPage(catalogue::TDM1& dm, QWidget* parent)
    : TextRowsPage(dm, catalogue::referenceTables::ingredients(),
                   {272, "Error saving ingredients data", 380,
                    "Error working with \"ingredients\" table", 461, 378, 380,
                    "Error working with \"ingredients\" table"},
                   kRows, 98, 98, parent) {
    const auto& fonts = dm.settings().INGRIDIENT;
    QList<int> codes;
    // Collects font sizes in row order, row 1 first.
    for (int n = 1; n <= kRows; ++n)
        codes << fonts.fontSize(n);
    showFontCodes(codes);
    rowLength_ = new QSpinBox(this);
    rowLength_->setObjectName(QStringLiteral("rowLength"));
    // The row length is limited to 1 to 98.
    rowLength_->setRange(1, 98);
    rowLength_->setValue(dm.settings().PLU.IngStrLength);
    // The row-length control sits on the grid row just below the last text row.
    grid_->addWidget(new QLabel(texts_.text(103, "Row length"), this), kRows + 1, 0);
    grid_->addWidget(rowLength_, kRows + 1, 1);
}

void IngredientsPage::editPluTexts(qint64 plu) {
    // Switches the page to the PLU's own ingredient table. pluTexts_ then makes saveSettings write
    // the PLU_INGRIDIENT font key.
    pluTexts_ = true;
    table_ = catalogue::referenceTables::pluIngredients();
    keepOnly(plu);
    QList<int> codes;
    for (int n = 1; n <= kRows; ++n)
        codes << dm_.settings().PLU_INGRIDIENT.fontSize(n);
    showFontCodes(codes);
}

std::optional<QVariantList> IngredientsPage::checkedValues(bool adding) {
    if (allRowsEmpty()) {
        // The message number depends on the action: 270 for Add and 327 for Save.
        if (adding)
            error(270, "No data");
        else
            error(327, "No data");
        return std::nullopt;
    }
    return rowTexts();
}

QVariant IngredientsPage::nextKey() {
    const int number = dm_.operations().numbering.NextIngredientNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

void IngredientsPage::stored(bool) {
    // Runs after a row is stored; the settings result is not passed on to the caller.
    saveSettings();
}

bool IngredientsPage::saveSettings() {
    const QList<int> codes = fontCodes();
    // -1 marks a row with no font size chosen. In that case nothing is written, neither fonts nor
    // row length.
    if (codes.contains(-1)) {
        error(240, "Font sise not selected");
        return false;
    }
    auto& settings = dm_.settings();
    auto& fonts = pluTexts_ ? static_cast<catalogue::IngredientFonts&>(settings.PLU_INGRIDIENT)
                            : static_cast<catalogue::IngredientFonts&>(settings.INGRIDIENT);
    for (int n = 1; n <= kRows; ++n)
        fonts.setFontSize(n, codes[n - 1]);
    const bool fontsSaved = pluTexts_ ? settings.SavePLU_INGRIDIENT() : settings.SaveINGRIDIENT();
    // The row length is written only when the font settings were saved.
    if (!fontsSaved || !settings.WriteIngStrLength(rowLength_->value())) {
        error(260, "Error saving registry");
        return false;
    }
    return true;
}

} // namespace zendra::ui

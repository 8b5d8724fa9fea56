// The special messages page; see special_messages_page.h.
#include "ui/editor/special_messages_page.h"

#include "catalogue/tdm1.h"

#include <QLineEdit>

namespace zendra::ui {

namespace {
// This is both the row count passed to TextRowsPage and the number of font sizes read and written.
constexpr int kRows = 8;
}

// text-numbers deleteQuestions: options 386 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
SpecialMessagesPage::SpecialMessagesPage(catalogue::TDM1& dm, QWidget* parent)
    : TextRowsPage(dm, catalogue::referenceTables::messages(),
                   {276, "Error saving \"Specmesages\" table", 388,
                    "Error working with \"Messages\" table", 461, 386, 388,
                    "Error working with \"Messages\" table"},
                   kRows, 99, 98, parent) {
    // Font codes 1 to 8 are read from SPECMESS, one per row in order.
    const auto& fonts = dm.settings().SPECMESS;
    QList<int> codes;
    for (int n = 1; n <= kRows; ++n)
        codes << fonts.fontSize(n);
    showFontCodes(codes);
}

// This switches the page to the PLU message table and the PLU_SPECMESS fonts. table_ is set before
// keepOnly runs. pluTexts_ is never reset, so every later saveSettings writes the PLU key.
void SpecialMessagesPage::editPluTexts(qint64 plu) {
    pluTexts_ = true;
    table_ = catalogue::referenceTables::pluMessages();
    keepOnly(plu);
    QList<int> codes;
    for (int n = 1; n <= kRows; ++n)
        codes << dm_.settings().PLU_SPECMESS.fontSize(n);
    showFontCodes(codes);
}

// A new record needs at least one non-blank row, and an edited record needs row 1. After these
// checks, rowTexts checks the font sizes.
std::optional<QVariantList> SpecialMessagesPage::checkedValues(bool adding) {
    if (adding && allRowsEmpty()) {
        error(274, "No data to write");
        return std::nullopt;
    }
    if (!adding && row(1)->text().trimmed().isEmpty()) {
        error(329, "1st row of message is empty");
        return std::nullopt;
    }
    return rowTexts();
}

QVariant SpecialMessagesPage::nextKey() {
    const int number = dm_.operations().numbering.NextMessageNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

void SpecialMessagesPage::stored(bool) {
    saveSettings();
}

// As on the other pages, no setting is touched when any box lacks a font size.
bool SpecialMessagesPage::saveSettings() {
    const QList<int> codes = fontCodes();
    if (codes.contains(-1)) {
        error(240, "Font sise not selected");
        return false;
    }
    auto& settings = dm_.settings();
    // Both settings members are treated as MessageFonts, so a single loop writes whichever one the
    // page edits; the same flag then picks the matching save call.
    auto& fonts = pluTexts_ ? static_cast<catalogue::MessageFonts&>(settings.PLU_SPECMESS)
                            : static_cast<catalogue::MessageFonts&>(settings.SPECMESS);
    for (int n = 1; n <= kRows; ++n)
        fonts.setFontSize(n, codes[n - 1]);
    if (!(pluTexts_ ? settings.SavePLU_SPECMESS() : settings.SaveSPECMESS())) {
        error(260, "Error saving registry");
        return false;
    }
    return true;
}

} // namespace zendra::ui

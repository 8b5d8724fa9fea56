// The special messages page: eight text rows with their font sizes (settings
// key SPECMESS).
//
// Threads: GUI thread only.
#pragma once
#include "ui/editor/text_rows_page.h"

namespace zendra::ui {

class SpecialMessagesPage : public TextRowsPage {
    Q_OBJECT
public:
    SpecialMessagesPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    bool saveSettings() override;
    // Edits the PLU's own message lines and their fonts (key PLU/SPECMESS).
    void editPluTexts(qint64 plu);

protected:
    std::optional<QVariantList> checkedValues(bool adding) override;
    QVariant nextKey() override;
    void stored(bool adding) override;

private:
    bool pluTexts_ = false;
};

} // namespace zendra::ui

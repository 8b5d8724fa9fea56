// Text rows with font sizes; see text_rows_page.h.
#include "ui/editor/text_rows_page.h"

#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zendra::ui {

// Row 0 holds the number and the column headers, and rows 1 to rowCount each hold a label, a text
// field and a font box. Column 1 stretches.
TextRowsPage::TextRowsPage(catalogue::TDM1& dm, catalogue::ReferenceTable table,
                           RecordPageMessages messages, int rowCount, int firstRowLength,
                           int rowLength, QWidget* parent)
    : RecordPage(dm, std::move(table), messages, parent), firstRowLength_(firstRowLength),
      rowLength_(rowLength) {
    grid_ = new QGridLayout(this);
    number_ = new QLineEdit(this);
    number_->setReadOnly(true);
    number_->setObjectName(QStringLiteral("number"));
    grid_->addWidget(new QLabel(texts_.text(100, "Record N"), this), 0, 0);
    grid_->addWidget(number_, 0, 1);
    grid_->addWidget(new QLabel(texts_.text(101, "Font size"), this), 0, 2);
    for (int n = 1; n <= rowCount; ++n) {
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("row%1").arg(n));
        // Row 1 has its own typing limit, and all other rows share the second one.
        text->setMaxLength(n == 1 ? firstRowLength : rowLength);
        auto* font = fontSizeBox(this, -1);
        font->setObjectName(QStringLiteral("font%1").arg(n));
        grid_->addWidget(new QLabel(texts_.text(102, "Row") + QStringLiteral(" %1").arg(n), this),
                         n, 0);
        grid_->addWidget(text, n, 1);
        grid_->addWidget(font, n, 2);
        rows_ << text;
        fonts_ << font;
    }
    grid_->setColumnStretch(1, 1);
}

// Only the text rows are disabled; the font boxes stay enabled so that their sizes can still be
// changed. Derived pages read settingsMode_.
void TextRowsPage::setSettingsMode(bool on) {
    settingsMode_ = on;
    for (QLineEdit* row : rows_)
        row->setEnabled(!on);
}

// Value i goes to row i with that row's length limit. A null row, or a missing value, shows an
// empty text.
void TextRowsPage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString() : QString());
    for (int i = 0; i < rows_.size(); ++i) {
        const QString text = row ? row->values.value(i).toString() : QString();
        showStoredText(rows_[i], text, i == 0 ? firstRowLength_ : rowLength_);
    }
}

// The loop stops at the first row whose box has a negative code. The texts are returned untrimmed,
// in row order.
std::optional<QVariantList> TextRowsPage::rowTexts() {
    QVariantList texts;
    for (int i = 0; i < rows_.size(); ++i) {
        if (fontSizeCode(fonts_[i]) < 0) {
            error(240, "Font sise not selected");
            return std::nullopt;
        }
        texts << rows_[i]->text();
    }
    return texts;
}

// A row holding only spaces counts as empty.
bool TextRowsPage::allRowsEmpty() const {
    for (QLineEdit* row : rows_) {
        if (!row->text().trimmed().isEmpty())
            return false;
    }
    return true;
}

QList<int> TextRowsPage::fontCodes() const {
    QList<int> codes;
    for (QComboBox* box : fonts_)
        codes << fontSizeCode(box);
    return codes;
}

// Each code is used as the box index. A missing or out-of-range code leaves the box with no
// selection, which rowTexts and saveSettings reject later. For example, three codes given to eight
// boxes leave boxes 4 to 8 empty.
void TextRowsPage::showFontCodes(const QList<int>& codes) {
    for (int i = 0; i < fonts_.size(); ++i) {
        const int code = codes.value(i, -1);
        fonts_[i]->setCurrentIndex(code >= 0 && code < fonts_[i]->count() ? code : -1);
    }
}

} // namespace zendra::ui

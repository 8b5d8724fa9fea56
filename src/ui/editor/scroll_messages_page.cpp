// The Scrollmessages page; see scroll_messages_page.h.
#include "ui/editor/scroll_messages_page.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"
#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zendra::ui {

namespace {
// A record has three text rows, each at most 98 characters long.
constexpr int kRows = 3;
constexpr int kRowLength = 98;
} // namespace

// text-numbers deleteQuestions: options 398 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 357 +1 "Error!" "No records to edit"
ScrollMessagesPage::ScrollMessagesPage(catalogue::TDM1& dm, QWidget* parent)
    : RecordPage(dm, catalogue::referenceTables::scrollMessages(),
                 {292, "Error working with \"scrollmessages\" table", 359,
                  "Error working with \"scrollmessages\" table", 357, 398, 400,
                  "Error working with \"scrollmessages\" table"},
                 parent) {
    // Grid row 0 holds the record number and the column headings, rows 1 to kRows hold the lines,
    // and row kRows+1 holds the Bind button.
    auto* grid = new QGridLayout(this);
    number_ = new QLineEdit(this);
    // The record number is read-only because keys come from nextKey when adding.
    number_->setReadOnly(true);
    grid->addWidget(new QLabel(texts_.text(100, "Record N"), this), 0, 0);
    grid->addWidget(number_, 0, 1);
    grid->addWidget(new QLabel(texts_.text(120, "Appearance"), this), 0, 2);
    grid->addWidget(new QLabel(texts_.text(121, "Speed"), this), 0, 3);
    const QStringList appearances{texts_.wide(122, "Scroll to left"), texts_.wide(123, "Still"),
                                  texts_.wide(124, "Scroll to right"), texts_.wide(125, "Sweep"),
                                  texts_.wide(126, "Blink")};
    const QStringList speeds{texts_.wide(127, "Slow"), texts_.wide(128, "Standard"),
                             texts_.wide(129, "Fast")};
    // Appearance and speed are read from the settings, one pair per line shared by every scroll
    // message, and not from the record.
    const auto& settings = dm.settings().SCROLLMESSAGE;
    for (int n = 1; n <= kRows; ++n) {
        auto* text = new QLineEdit(this);
        text->setObjectName(QStringLiteral("row%1").arg(n));
        text->setMaxLength(kRowLength);
        auto* appearance = new QComboBox(this);
        appearance->setObjectName(QStringLiteral("appearance%1").arg(n));
        appearance->addItems(appearances);
        // storedType indexes the five appearances (0 to 4), and storedSpeed indexes the three
        // speeds (0 to 2).
        appearance->setCurrentIndex(settings.line(n).storedType());
        auto* speed = new QComboBox(this);
        speed->setObjectName(QStringLiteral("speed%1").arg(n));
        speed->addItems(speeds);
        speed->setCurrentIndex(settings.line(n).storedSpeed());
        grid->addWidget(new QLabel(texts_.text(102, "Row") + QStringLiteral(" %1").arg(n), this), n,
                        0);
        grid->addWidget(text, n, 1);
        grid->addWidget(appearance, n, 2);
        grid->addWidget(speed, n, 3);
        rows_ << text;
        appearances_ << appearance;
        speeds_ << speed;
    }
    auto* bind = new QPushButton(texts_.text(111, "Bind to scales"), this);
    bind->setObjectName(QStringLiteral("bind"));
    bind->setAutoDefault(false);
    connect(bind, &QPushButton::clicked, this, &ScrollMessagesPage::bindToScales);
    grid->addWidget(bind, kRows + 1, 1);
    grid->setColumnStretch(1, 1);
}

// Settings mode disables only the texts, so appearance and speed stay editable for Save Settings.
void ScrollMessagesPage::setSettingsMode(bool on) {
    for (QLineEdit* row : rows_)
        row->setEnabled(!on);
}

// This binds the current record. Without a current record nothing happens, and the first line's
// text is handed to the binding dialog.
void ScrollMessagesPage::bindToScales() {
    if (!currentKey().isValid())
        return;
    TFSelWaag dialog(dm_, catalogue::BindingKind::ScrollMessage, currentKey().toInt(),
                     rows_[0]->text(), this);
    dialog.exec();
}

void ScrollMessagesPage::showRow(const catalogue::ReferenceRow* row) {
    // Passing no row clears the number and all three lines.
    number_->setText(row ? row->key.toString() : QString());
    for (int i = 0; i < kRows; ++i)
        showStoredText(rows_[i], row ? row->values.value(i).toString() : QString(), kRowLength);
}

// The three texts go out untrimmed and in order. The check fails only when every line is blank
// after trimming; for example, one line of spaces plus two empty lines fails.
std::optional<QVariantList> ScrollMessagesPage::checkedValues(bool adding) {
    QVariantList texts;
    bool empty = true;
    for (QLineEdit* row : rows_) {
        texts << row->text();
        empty = empty && row->text().trimmed().isEmpty();
    }
    if (empty) {
        // Add and Save report the empty text under different message numbers.
        adding ? error(290, "Scrollmessage text is empty")
               : error(355, "Scrollmessage text is empty");
        return std::nullopt;
    }
    return texts;
}

QVariant ScrollMessagesPage::nextKey() {
    const int number = dm_.operations().numbering.NextScrollMessageNumber();
    // A number of 0 from the numbering is turned into an invalid key, meaning no number could be
    // given.
    return number == 0 ? QVariant() : QVariant(number);
}

void ScrollMessagesPage::stored(bool) {
    // After every stored row, whether added or saved, the appearance and speed boxes are written
    // as well.
    saveSettings();
}

// All three lines' type and speed are applied before a single save. On failure, message 258 is
// shown and false is returned.
bool ScrollMessagesPage::saveSettings() {
    auto& settings = dm_.settings();
    for (int n = 1; n <= kRows; ++n) {
        settings.SCROLLMESSAGE.line(n).applyStoredType(appearances_[n - 1]->currentIndex());
        settings.SCROLLMESSAGE.line(n).applyStoredSpeed(speeds_[n - 1]->currentIndex());
    }
    if (!settings.SaveSCROLLMESSAGE()) {
        error(258, "Error saving registry");
        return false;
    }
    return true;
}

bool ScrollMessagesPage::deleteRow(const QVariant& key) {
    // A binding left behind would send a message that no longer exists.
    return RecordPage::deleteRow(key) && dm_.operations().deletion.PurgeBindings(
                                             key.toInt(), catalogue::BindingKind::ScrollMessage);
}

} // namespace zendra::ui

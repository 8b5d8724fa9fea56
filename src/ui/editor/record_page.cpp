// The frame of the editor's table pages; see record_page.h.
#include "ui/editor/record_page.h"

#include "catalogue/tdm1.h"
#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <algorithm>

namespace zendra::ui {

RecordPage::RecordPage(catalogue::TDM1& dm, catalogue::ReferenceTable table,
                       RecordPageMessages messages, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")),
      table_(std::move(table)), messages_(messages) {}

catalogue::ReferenceRows RecordPage::rowsAccess() const {
    return catalogue::ReferenceRows(dm_.operations().context);
}

const catalogue::ReferenceRow* RecordPage::currentRow() const {
    // current_ is -1 only when there are no rows, and then nothing is current.
    return current_ >= 0 ? &rows_[std::size_t(current_)] : nullptr;
}

QVariant RecordPage::currentKey() const {
    return current_ >= 0 ? rows_[std::size_t(current_)].key : QVariant();
}

void RecordPage::showObject(qint64 object) {
    // Each call rereads the whole table. A failed read is treated as an empty table.
    rows_ = rowsAccess().Rows(table_).value_or(std::vector<catalogue::ReferenceRow>{});
    if (only_) {
        // With only_ set, only rows whose key parses to that number are kept. add and remove then
        // do nothing.
        std::erase_if(rows_, [this](const catalogue::ReferenceRow& row) {
            return row.key.toString().trimmed().toLongLong() != *only_;
        });
    }
    current_ = rows_.empty() ? -1 : 0;
    // Keys are compared as trimmed integers, so a key " 5" matches object 5. When no key matches,
    // as with -1, the first row stays current; when several match, the last one wins.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].key.toString().trimmed().toLongLong() == object)
            current_ = int(i);
    }
    showCurrent();
}

void RecordPage::move(int step) {
    if (current_ < 0)
        return;
    // A step past either end stops there: with 3 rows, current 2 and step +1 stays on 2.
    current_ = std::clamp(current_ + step, 0, int(rows_.size()) - 1);
    showCurrent();
}

void RecordPage::showCurrent() {
    showRow(currentRow());
}

// text-lookup dir error: options +1 "Error!"
void RecordPage::error(int number, const char* text) {
    langMessageBox(this, texts_.text(number, text), texts_.text(number + 1, "Error!"),
                   QMessageBox::Critical);
}

void RecordPage::add() {
    if (only_)
        return;
    const std::optional<QVariantList> values = checkedValues(true);
    if (!values)
        return;
    // nextKey may give an invalid QVariant. That case and a failed insert share the add error.
    const QVariant key = nextKey();
    if (!key.isValid() || !rowsAccess().Insert(table_, {key, *values})) {
        // text-ids: recordMessages
        error(messages_.addError, messages_.addErrorText);
        return;
    }
    stored(true);
    showObject(key.toString().toLongLong());
}

bool RecordPage::save() {
    // Values are checked before the no-record test, so on an empty table a format message can come
    // first.
    const std::optional<QVariantList> values = checkedValues(false);
    if (!values)
        return false;
    if (current_ < 0) {
        // text-ids: noRecords
        if (messages_.noRecords != 0)
            error(messages_.noRecords, "No records to edit");
        return false;
    }
    const QVariant key = currentKey();
    if (!rowsAccess().Update(table_, {key, *values})) {
        // The edit is dropped: the fields show the stored row again.
        // text-ids: recordMessages
        error(messages_.saveError, messages_.saveErrorText);
        // The failed edit is not kept: showing the current row again puts the stored values back
        // in the fields.
        showCurrent();
        return false;
    }
    stored(false);
    showObject(key.toString().toLongLong());
    return true;
}

bool RecordPage::deleteRow(const QVariant& key) {
    return rowsAccess().Delete(table_, key);
}

void RecordPage::remove() {
    if (current_ < 0 || only_)
        return;
    // text-ids: deleteQuestions
    if (!confirm(this, texts_.text(messages_.deleteQuestion, "Delete current record?"),
                 texts_.text(messages_.deleteQuestion + 1, "Confirmation")))
        return;
    if (!deleteRow(currentKey())) {
        // text-ids: recordMessages
        error(messages_.deleteError, messages_.deleteErrorText);
        return;
    }
    // -1 is passed rather than the deleted key, so the first remaining row becomes current.
    showObject(-1);
}

QComboBox* fontSizeBox(QWidget* parent, int code) {
    auto* box = new QComboBox(parent);
    box->addItems(fontSizeNames());
    // A code outside the list leaves no item selected. fontSizeCode then reports -1, which
    // saveSettings refuses.
    box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
    return box;
}

int fontSizeCode(const QComboBox* box) {
    return box->currentIndex();
}

} // namespace zendra::ui

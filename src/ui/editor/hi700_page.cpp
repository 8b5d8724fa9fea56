// The HI-700 page; see hi700_page.h.
#include "ui/editor/hi700_page.h"

#include "catalogue/tdm1.h"
#include "ui/editor/plu_hi700_panel.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zendra::ui {

Hi700Page::Hi700Page(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    // The number and name are shown read-only; only the panel's fields are edited here.
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("pluNumber"));
    number_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("pluName"));
    name_->setReadOnly(true);
    fields_ = new PluHi700Panel(texts_, this);
    auto* form = new QFormLayout;
    form->addRow(texts_.text(40, "PLU N"), number_);
    form->addRow(texts_.text(479, "PLU name"), name_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fields_);
    layout->addStretch();
}

void Hi700Page::show(std::optional<qint64> number) {
    std::optional<catalogue::PluPageRecord> record;
    // No number, or a PLU that cannot be read, leaves the record empty.
    if (number)
        record = catalogue::PluPageStore(dm_.operations().context).Read(*number);
    current_ = record ? std::optional<qint64>(record->number) : std::nullopt;
    // An empty record still loads the panel, so stale values from the last PLU are not left
    // showing.
    const catalogue::PluPageRecord shown = record.value_or(catalogue::PluPageRecord{});
    number_->setText(record ? QString::number(shown.number) : QString());
    name_->setText(shown.names[0].trimmed());
    fields_->load(shown);
    // The panel is disabled and current_ cleared when there is no PLU, so save refuses at its
    // first check.
    fields_->setEnabled(record.has_value());
}

void Hi700Page::showObject(qint64 object) {
    const catalogue::PluPageStore store(dm_.operations().context);
    // If the requested PLU cannot be read, the first PLU is shown, or an empty page when there are
    // none.
    show(store.Read(object) ? std::optional<qint64>(object) : store.First());
}

void Hi700Page::previous() {
    if (current_) {
        // With no current PLU, or no PLU before it, the page stays as it is.
        if (const auto number =
                catalogue::PluPageStore(dm_.operations().context).Previous(*current_))
            show(number);
    }
}

void Hi700Page::next() {
    if (current_) {
        if (const auto number = catalogue::PluPageStore(dm_.operations().context).Next(*current_))
            show(number);
    }
}

// text-lookup message: options +1 "Error!"
void Hi700Page::message(int number, const char* text, QMessageBox::Icon icon) {
    langMessageBox(this, texts_.text(number, text), texts_.text(number + 1, "Error!"), icon);
}

bool Hi700Page::save() {
    if (!current_) {
        message(306, "No records to edit", QMessageBox::Critical);
        return false;
    }
    // The checks run in order: a current PLU, the number formats, the copies, then the amount.
    // Each failure stops the save after its message.
    if (!fields_->numbersValid()) {
        message(313, "Invalid number format", QMessageBox::Critical);
        return false;
    }
    // When fixMissingCopies returns true, the save is refused after the warning.
    if (fields_->fixMissingCopies()) {
        langMessageBox(this, texts_.text(481, "Количество копий не может быть меньше 1"),
                       texts_.text(482, "Предупреждение"), QMessageBox::Warning);
        return false;
    }
    if (!fields_->amountValid()) {
        langMessageBox(this, texts_.text(483, "Неправильный поля \"Требуемый вес\""),
                       texts_.text(482, "Предупреждение"), QMessageBox::Warning);
        return false;
    }
    const catalogue::PluPageStore store(dm_.operations().context);
    // The rest of the PLU is written back as it is stored now.
    auto record = store.Read(*current_);
    if (!record) {
        message(324, "Error saving \"PLU\" table", QMessageBox::Critical);
        return false;
    }
    fields_->store(*record);
    switch (store.Write(*current_, *record)) {
    case catalogue::PluWriteResult::Written:
        // Rereads the PLU from the store, so the page shows what was written.
        show(current_);
        return true;
    case catalogue::PluWriteResult::ExtendedFailed:
        message(322, "Error writing extended PLU properties", QMessageBox::Critical);
        return false;
    case catalogue::PluWriteResult::PluFailed:
        // A PLU write failure falls through to the general save error below the switch.
        break;
    }
    message(324, "Error saving \"PLU\" table", QMessageBox::Critical);
    return false;
}

} // namespace zendra::ui

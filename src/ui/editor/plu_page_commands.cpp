// The PLU page's commands that write: the Save checks in their order, Save,
// Add (a new PLU from the fields), Delete and the warning on closing a PLU
// without sell-by and use-by periods. See options_plu_page.h.
#include "catalogue/tdm1.h"
#include "ui/editor/plu_codes_panel.h"
#include "ui/editor/plu_extras_panel.h"
#include "ui/editor/plu_hi700_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace zendra::ui {

namespace {

// The largest sell-by day count that Save and Add accept. checkedFields tests it only after every
// field has passed the number-format check.
constexpr int kSm100MaximumSellDays = 416;

// Empty counts as 0; anything else must be an integer.
std::optional<int> integerField(const QLineEdit* field) {
    // Surrounding spaces are ignored, so " 12 " reads as 12 and a field of spaces counts as empty
    // (0). Text such as "1.5" or "abc" gives nullopt.
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Maps rows 0..3 to the field names "name1".."name4" that the name rows were registered under.
QString nameField(int row) {
    return QStringLiteral("name%1").arg(row + 1);
}

} // namespace

// text-lookup message: options
void PluPage::message(int number, const char* text, int captionNumber, const char* caption,
                      QMessageBox::Icon icon) {
    langMessageBox(this, texts_.text(number, text), texts_.text(captionNumber, caption), icon);
}

std::optional<catalogue::PluPageRecord> PluPage::checkedFields(Purpose purpose) {
    const catalogue::Settings& settings = dm_.settings();
    const bool groupToDvc = settings.Communication.GroupToDVC;
    const bool saving = purpose == Purpose::Save;
    bool ok = false;
    // Add keeps the number already in record_, so only Save reads and checks the typed number.
    qint64 number = record_.number;
    if (saving) {
        number = field(QStringLiteral("number"))->text().trimmed().toLongLong(&ok);
        // A number that is a whole multiple of the block size is refused, 0 included. With
        // GroupToDVC on, 300000 fails and 300001 passes; with it off, the block is 1000000.
        if (!ok || number % (groupToDvc ? 100000 : 1000000) == 0) {
            message(311, "Invalid PLU number", 312, "Error!", QMessageBox::Critical);
            return std::nullopt;
        }
    }
    // The price is read with the system locale's decimal separator. This parse overwrites ok, so
    // from here on ok reflects the price alone.
    const double price = QLocale::system().toDouble(field(QStringLiteral("price"))->text(), &ok);
    const auto group = integerField(field(QStringLiteral("group")));
    const auto messageNumber = integerField(field(QStringLiteral("message")));
    const auto ingredientNumber = integerField(field(QStringLiteral("ingredient")));
    // Disabled fields are stored as 0 and need no number.
    auto enabledInteger = [this](const char* name) -> std::optional<int> {
        const QLineEdit* edit = field(QString::fromLatin1(name));
        return edit->isEnabled() ? integerField(edit) : std::optional<int>(0);
    };
    const auto sellDays = enabledInteger("sellDays");
    const auto sellHours = enabledInteger("sellHours");
    const auto useDays = enabledInteger("useDays");
    const auto packedDays = enabledInteger("packedDays");
    const auto tare = enabledInteger("tare");
    // Every format error shares this one message, including those found by the extras and HI-700
    // panels. It is shown before any range or consistency check.
    if (!ok || !group || !messageNumber || !ingredientNumber || !sellDays || !sellHours ||
        !useDays || !packedDays || !tare || !extras_->numbersValid() || !hi700_->numbersValid()) {
        message(313, "Invalid number format", 314, "Error!", QMessageBox::Critical);
        return std::nullopt;
    }
    // Reached only when every field holds an integer. A disabled sell-days field counts as 0 and
    // so passes.
    if (*sellDays > kSm100MaximumSellDays) {
        langMessageBox(this, texts_.text(484, "Для весов SM-100 максимальное значение даты - 416"),
                       texts_.text(485, ",Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    // When fixMissingCopies returns true, the record is refused with the copies warning.
    if (hi700_->fixMissingCopies()) {
        langMessageBox(this, texts_.text(481, "Количество копий не может быть меньше 1"),
                       texts_.text(482, "Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    if (!hi700_->amountValid()) {
        langMessageBox(this, texts_.text(483, "Неправильный поля \"Требуемый вес\""),
                       texts_.text(482, "Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    // With GroupToDVC on, the typed number's prefix must agree with the group. Add skips this
    // because its number is not typed.
    if (saving && groupToDvc && !dm_.operations().pluNumbers.CheckPluNumberPrefix(number, *group)) {
        message(315, "PLU umber prefix doesn't consist with group number", 316, "Error!",
                QMessageBox::Warning);
        return std::nullopt;
    }
    // A sell-by period may be given in days or in hours, not both. 3 days with 0 hours passes; 3
    // days with 5 hours fails.
    if (*sellDays != 0 && *sellHours != 0) {
        message(317, "Invalid sell date or sell time format", 318, "Error!", QMessageBox::Warning);
        return std::nullopt;
    }
    if (saving) {
        // PluNumberTaken gets record_.article as well as the number. When it reports a conflict,
        // it returns an article, which is shown under the message.
        if (const auto taken =
                dm_.operations().pluNumbers.PluNumberTaken(number, record_.article)) {
            langMessageBox(this,
                           texts_.text(319, "Plu number already exists") + QLatin1Char('\n') +
                               texts_.text(320, "Articul ") + *taken,
                           texts_.text(321, "Error"), QMessageBox::Critical);
            return std::nullopt;
        }
    }
    // Starting from a copy of record_ keeps every stored value the page does not edit. The three
    // panels then write their own fields over it.
    catalogue::PluPageRecord record = record_;
    record.number = number;
    record.group = *group;
    record.unitPrice = price;
    record.ean = field(QStringLiteral("barcode"))->text();
    for (int row = 0; row < 4; ++row)
        record.names[std::size_t(row)] = field(nameField(row))->text();
    record.sellDate = *sellDays;
    record.sellTime = *sellHours;
    record.usedDate = *useDays;
    record.packedDate = *packedDays;
    record.tare = *tare;
    record.ean2 = field(QStringLiteral("barcode2"))->text();
    record.goodsType = selectedCode(goodsType_);
    record.priceBase = selectedCode(priceBase_);
    record.messageNumber = *messageNumber;
    record.ingredientNumber = *ingredientNumber;
    record.approved = approved_->isChecked();
    codes_->store(record);
    extras_->store(record);
    hi700_->store(record);
    return record;
}

void PluPage::add() {
    const auto record = checkedFields(Purpose::Add);
    if (!record)
        return;
    // Insert returns the new PLU's number, or nothing on failure. On success the page switches to
    // the inserted PLU.
    const auto number = catalogue::PluPageStore(dm_.operations().context).Insert(*record);
    if (!number) {
        message(324, "Error saving \"PLU\" table", 325, "Error!", QMessageBox::Critical);
        return;
    }
    showObject(*number);
}

bool PluPage::save() {
    if (!current_) {
        message(306, "No records to edit", 307, "Error!", QMessageBox::Critical);
        return false;
    }
    const auto record = checkedFields(Purpose::Save);
    if (!record)
        return false;
    // Write reports which part failed. ExtendedFailed gets its own message; PluFailed leaves the
    // switch and gets the general table error below.
    switch (catalogue::PluPageStore(dm_.operations().context).Write(*current_, *record)) {
    case catalogue::PluWriteResult::Written:
        // The stored row is what was written; reading it back would cost a round trip.
        showRecord(*record);
        return true;
    case catalogue::PluWriteResult::ExtendedFailed:
        message(322, "Error writing extended PLU properties", 323, "Error!", QMessageBox::Critical);
        return false;
    case catalogue::PluWriteResult::PluFailed:
        break;
    }
    message(324, "Error saving \"PLU\" table", 325, "Error!", QMessageBox::Critical);
    return false;
}

void PluPage::remove() {
    if (!current_)
        return;
    if (!confirm(this, texts_.text(434, "Delete current record?"),
                 texts_.text(435, "Confirmation")))
        return;
    const qint64 number = *current_;
    // A failed deletion returns without a message and leaves the record shown.
    if (!dm_.operations().deletion.DeletePlu(number))
        return;
    showObject(-1);
}

bool PluPage::mayClose() {
    // With the setting off, or no PLU open, closing is never questioned.
    if (!dm_.settings().Communication.WarnOnEmptyUseBy || !current_)
        return true;
    // If any of the three periods is non-zero, or is not an integer (value_or(1)), the page closes
    // at once. Only all three empty or 0 reach the question.
    for (const char* name : {"sellDays", "sellHours", "useDays"}) {
        if (integerField(field(QString::fromLatin1(name))).value_or(1) != 0)
            return true;
    }
    QMessageBox box(QMessageBox::Question, texts_.text(450, "Confirmation"),
                    texts_.text(448, "Use by is empty") + QLatin1Char('\n') +
                        texts_.text(449, "Leave the PLU as is and close the window?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so pressing Enter keeps the window open.
    box.setDefaultButton(QMessageBox::No);
    box.setFont(font());
    return box.exec() == QMessageBox::Yes;
}

} // namespace zendra::ui

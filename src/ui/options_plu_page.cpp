// The PLU page of the reference editor; see options_plu_page.h.
#include "ui/options_plu_page.h"

#include "catalogue/tdm1.h"
#include "ui/options_plu_codes_panel.h"
#include "ui/options_plu_extras_panel.h"
#include "ui/options_plu_hi700_panel.h"
#include "ui/stored_value_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace zendra::ui {

namespace {

// Upper bound on sell-by days that checkedFields accepts; a larger value stops the save with a
// warning.
constexpr int kSm100MaximumSellDays = 416;
// Typing limit for each of the four name rows, which showText passes on to showStoredText.
constexpr int kNameRowLength = 98;
constexpr int kNameRowWidth = 240; // pixels: room for a name row beside its font size

// Empty counts as 0; anything else must be an integer.
std::optional<int> integerField(const QLineEdit* field) {
    // Whitespace is trimmed first, so "  12 " gives 12 and "   " gives 0; "1.5" or "abc" gives
    // nullopt, which callers treat as a format error.
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Two decimals, unless the price has more: saving must not round it.
QString priceText(const QLocale& locale, double price) {
    // In a locale with a decimal point, 12.5 becomes "12.50", which parses back to 12.5 and is
    // kept. 1.125 would be rounded by the two-decimal form and no longer parse back equal, so the
    // shortest exact form "1.125" is used instead.
    const QString cents = locale.toString(price, 'f', 2);
    if (locale.toDouble(cents) == price)
        return cents;
    return locale.toString(price, 'f', QLocale::FloatingPointShortest);
}

QString nameField(int row) {
    // Object names count rows from 1: row 0 is "name1" and row 3 is "name4". Field lookups and
    // typing limits use these names.
    return QStringLiteral("name%1").arg(row + 1);
}

} // namespace

PluPage::PluPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    // The page's own fields sit on this inner widget, which spans both grid rows of the first
    // column, beside the panels.
    auto* main = new QWidget(this);
    form_ = new QFormLayout(main);
    form_->setContentsMargins(0, 0, 0, 0);
    // The last argument is the typing limit stored in typingLimits_. Fields given no limit get 0
    // and are shown without one.
    addField(QStringLiteral("number"), 40, "PLU N", 6);
    addField(QStringLiteral("group"), 41, "Group N")->setReadOnly(true);
    addField(QStringLiteral("price"), 42, "Unit price");
    addField(QStringLiteral("barcode"), 43, "Barcode", 12);
    addField(QStringLiteral("article"), 44, "Articul")->setReadOnly(true);
    const catalogue::PLUSettings& pluSettings = dm.settings().PLU;
    // One font size per name row, taken from the PLU settings in row order.
    const std::array<int, 4> fonts{pluSettings.FontSize1, pluSettings.FontSize2,
                                   pluSettings.FontSize3, pluSettings.FontSize4};
    // Each name row is an edit plus a disabled font-size combo. Only the first row gets a label;
    // the others get an empty label, so they line up beneath it.
    for (int row = 0; row < 4; ++row) {
        auto* line = new QWidget(main);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLineEdit(line);
        name->setObjectName(nameField(row));
        name->setMinimumWidth(kNameRowWidth);
        fields_.insert(name->objectName(), name);
        typingLimits_.insert(name->objectName(), kNameRowLength);
        // The name rows' font sizes are PLU settings, shown here only.
        auto* font = new QComboBox(line);
        font->setObjectName(QStringLiteral("nameFont%1").arg(row + 1));
        addCodes(font, fontSizeNames());
        selectCode(font, fonts[std::size_t(row)]);
        font->setEnabled(false);
        nameFonts_[std::size_t(row)] = font;
        lineLayout->addWidget(name, 1);
        lineLayout->addWidget(font);
        form_->addRow(row == 0 ? texts_.text(45, "PLU name (up to 4 rows)") : QString(), line);
    }
    addField(QStringLiteral("sellDays"), 49, "Sell by (days)");
    addField(QStringLiteral("sellHours"), 50, "Sell by (hours)", 2);
    addField(QStringLiteral("useDays"), 51, "Use by (days)");
    addField(QStringLiteral("packedDays"), 52, "Pack. date");
    addField(QStringLiteral("tare"), 53, "Tare ref.");
    addField(QStringLiteral("barcode2"), 54, "Barcode 2 (Pack.)", 13);
    // The goods type and price base are combos whose codes are read back with selectedCode when
    // saving.
    goodsType_ = new QComboBox(main);
    goodsType_->setObjectName(QStringLiteral("goodsType"));
    addCodes(goodsType_, {texts_.text(58, "weight"), texts_.text(59, "non-weight"),
                          texts_.text(60, "price weight"), texts_.text(61, "price non-weight")});
    form_->addRow(texts_.text(62, "PLU type"), goodsType_);
    priceBase_ = new QComboBox(main);
    priceBase_->setObjectName(QStringLiteral("priceBase"));
    addCodes(priceBase_, {texts_.text(55, "kilogramme"), texts_.text(56, "100 grammes")});
    form_->addRow(texts_.text(57, "Price base"), priceBase_);
    addField(QStringLiteral("message"), 64, "Mess. N");
    addField(QStringLiteral("ingredient"), 65, "Ingredient N");
    // Checkable approval button; its text and colour are set only by the toggled handler below.
    approved_ = new QPushButton(main);
    approved_->setObjectName(QStringLiteral("approved"));
    approved_->setCheckable(true);
    connect(approved_, &QPushButton::toggled, this, [this](bool confirmed) {
        approved_->setText(confirmed ? texts_.text(458, "Confirmed")
                                     : texts_.text(459, "Not confirmed"));
        approved_->setStyleSheet(confirmed ? QStringLiteral("color: green")
                                           : QStringLiteral("color: red"));
    });
    form_->addRow(approved_);
    // Keeps the price-base row's visibility in step with the goods type as the user changes it.
    connect(goodsType_, &QComboBox::currentIndexChanged, this,
            [this] { showPriceBaseFor(selectedCode(goodsType_)); });

    // The panels share texts_ and are loaded and stored together with this page's fields in
    // showRecord and checkedFields.
    codes_ = new PluCodesPanel(texts_, this);
    extras_ = new PluExtrasPanel(texts_, this);
    hi700_ = new PluHi700Panel(texts_, this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(main, 0, 0, 2, 1);
    layout->addWidget(codes_, 0, 1);
    layout->addWidget(hi700_, 1, 1);
    layout->addWidget(extras_, 0, 2, 2, 1);
    // Field flags are applied before clearing, so the page opens with the enabled and visible rows
    // the settings ask for and with no current record.
    applyFieldFlags();
    clearFields();
}

QLineEdit* PluPage::addField(const QString& name, int number, const char* label, int maxLength) {
    // The edit is parented to the page but placed in a form row. It is registered by name in
    // fields_, so field() and showText can find it.
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    form_->addRow(texts_.text(number, label), field);
    fields_.insert(name, field);
    typingLimits_.insert(name, maxLength);
    return field;
}

void PluPage::showText(const QString& name, const QString& text) {
    // The name must be one of this page's own fields; fields of the extras panel are not in
    // fields_.
    QLineEdit* edit = fields_.value(name);
    const int limit = typingLimits_.value(name);
    // A positive limit goes through showStoredText; fields added with the default 0 get the text
    // as it is.
    if (limit > 0)
        showStoredText(edit, text, limit);
    else
        edit->setText(text);
}

QLineEdit* PluPage::field(const QString& name) const {
    // Own fields are searched first, so a name used both here and in the extras panel resolves to
    // this page's field.
    if (QLineEdit* own = fields_.value(name))
        return own;
    return extras_->field(name);
}

void PluPage::applyFieldFlags() {
    using catalogue::FieldFlag;
    const catalogue::Settings& settings = dm_.settings();
    // Each date, time and tare field is enabled only when its field flag is set; checkedFields
    // stores disabled ones as 0.
    field(QStringLiteral("sellDays"))->setEnabled(settings.fieldFlag(FieldFlag::SellDate));
    field(QStringLiteral("sellHours"))->setEnabled(settings.fieldFlag(FieldFlag::SellTime));
    field(QStringLiteral("useDays"))->setEnabled(settings.fieldFlag(FieldFlag::UsedDate));
    field(QStringLiteral("packedDays"))->setEnabled(settings.fieldFlag(FieldFlag::PackedDate));
    field(QStringLiteral("tare"))->setEnabled(settings.fieldFlag(FieldFlag::PluTare));
    const bool names = settings.fieldFlag(FieldFlag::CommodityName);
    // The first name row follows the commodity-name flag alone. Rows 2 to 4 also need
    // AutoCommodity to be off, so with the flag on and AutoCommodity on, only name1 is editable.
    for (int row = 0; row < 4; ++row)
        field(nameField(row))->setEnabled(names && (row == 0 || !settings.PLU.AutoCommodity));
    // The message and ingredient rows are hidden rather than disabled, so checkedFields still
    // parses their text.
    form_->setRowVisible(field(QStringLiteral("message")),
                         settings.fieldFlag(FieldFlag::SpecMessByRef));
    form_->setRowVisible(field(QStringLiteral("ingredient")),
                         settings.fieldFlag(FieldFlag::IngredientsByRef));
    extras_->setPicturesEnabled(settings.fieldFlag(FieldFlag::PictureNumbers));
}

void PluPage::showPriceBaseFor(int goodsType) {
    // Only weighed goods have a price base.
    form_->setRowVisible(priceBase_, goodsType == 0 || goodsType == 2);
}

void PluPage::clearFields() {
    // With current_ cleared, previous, next and remove do nothing, and save only reports that
    // there is no record.
    current_.reset();
    record_ = {};
    // Every registered field, name rows included, is emptied through showText. The combos,
    // approval button and panels keep their last values.
    for (const QString& name : fields_.keys())
        showText(name, QString());
    // Goods type 0 shows the price-base row.
    showPriceBaseFor(0);
}

void PluPage::showObject(qint64 object) {
    const catalogue::PluPageStore store(dm_.operations().context);
    // When the requested record is missing, the store's first record is shown instead. Only an
    // empty store clears the page; remove relies on this when it asks for -1.
    std::optional<catalogue::PluPageRecord> record = store.Read(object);
    if (!record) {
        if (const auto first = store.First())
            record = store.Read(*first);
    }
    if (!record) {
        clearFields();
        return;
    }
    showRecord(*record);
}

void PluPage::showRecord(const catalogue::PluPageRecord& record) {
    // The whole record is kept so checkedFields can start from it and keep the values that no
    // field on this page edits.
    record_ = record;
    // current_ is the number the record was read under; save writes to that number even when the
    // number field has been changed.
    current_ = record.number;
    const QLocale locale = QLocale::system();
    showText(QStringLiteral("number"), QString::number(record.number));
    showText(QStringLiteral("group"), QString::number(record.group));
    showText(QStringLiteral("price"), priceText(locale, record.unitPrice));
    showText(QStringLiteral("barcode"), record.ean);
    showText(QStringLiteral("article"), record.article);
    for (int row = 0; row < 4; ++row)
        showText(nameField(row), record.names[std::size_t(row)]);
    showText(QStringLiteral("sellDays"), QString::number(record.sellDate));
    showText(QStringLiteral("sellHours"), QString::number(record.sellTime));
    showText(QStringLiteral("useDays"), QString::number(record.usedDate));
    showText(QStringLiteral("packedDays"), QString::number(record.packedDate));
    showText(QStringLiteral("tare"), QString::number(record.tare));
    showText(QStringLiteral("barcode2"), record.ean2);
    showText(QStringLiteral("message"), QString::number(record.messageNumber));
    showText(QStringLiteral("ingredient"), QString::number(record.ingredientNumber));
    selectCode(goodsType_, record.goodsType);
    selectCode(priceBase_, record.priceBase);
    showPriceBaseFor(record.goodsType);
    // Setting the opposite state first makes the button toggle twice. The toggled handler
    // therefore always runs and sets the text and colour, even when the new record has the same
    // approval as the last.
    approved_->setChecked(!record.approved);
    approved_->setChecked(record.approved);
    codes_->load(record);
    extras_->load(record);
    hi700_->load(record);
}

void PluPage::previous() {
    // Without a shown record there is no position to move from.
    if (!current_)
        return;
    // When the store has no earlier record, the page stays unchanged.
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Previous(*current_))
        showObject(*number);
}

void PluPage::next() {
    if (!current_)
        return;
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Next(*current_))
        showObject(*number);
}

void PluPage::message(int number, const char* text, int captionNumber, const char* caption,
                      QMessageBox::Icon icon) {
    // Both the text and the caption are looked up through texts_ by their numbers, with the given
    // default texts.
    langMessageBox(this, texts_.text(number, text), texts_.text(captionNumber, caption), icon);
}

std::optional<catalogue::PluPageRecord> PluPage::checkedFields(Purpose purpose) {
    const catalogue::Settings& settings = dm_.settings();
    const bool groupToDvc = settings.Communication.GroupToDVC;
    const bool saving = purpose == Purpose::Save;
    bool ok = false;
    // Only Save reads the number field. Add keeps the number of the record loaded last, and Insert
    // returns the number that is then shown.
    qint64 number = record_.number;
    if (saving) {
        number = field(QStringLiteral("number"))->text().trimmed().toLongLong(&ok);
        // Numbers whose low digits are all zero are rejected. With GroupToDVC, 300000 % 100000 is
        // 0 and fails, while 300001 passes; otherwise the divisor is 1000000. Text that is not a
        // number fails here too.
        if (!ok || number % (groupToDvc ? 100000 : 1000000) == 0) {
            message(311, "Invalid PLU number", 312, "Error!", QMessageBox::Critical);
            return std::nullopt;
        }
    }
    // From here ok tracks only the price. An empty or unparsable price fails the format check
    // below, unlike the integer fields, where empty counts as 0.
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
    // One format message covers the price, every integer field and the panels' own number checks.
    if (!ok || !group || !messageNumber || !ingredientNumber || !sellDays || !sellHours ||
        !useDays || !packedDays || !tare || !extras_->numbersValid() || !hi700_->numbersValid()) {
        message(313, "Invalid number format", 314, "Error!", QMessageBox::Critical);
        return std::nullopt;
    }
    // The checks run in this order and stop at the first failure, each showing its own message.
    if (*sellDays > kSm100MaximumSellDays) {
        langMessageBox(this, QStringLiteral("Для весов SM-100 максимальное значение даты - 416"),
                       QStringLiteral(",Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    if (hi700_->fixMissingCopies()) {
        langMessageBox(this, QStringLiteral("Количество копий не может быть меньше 1"),
                       QStringLiteral("Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    if (!hi700_->amountValid()) {
        langMessageBox(this, QStringLiteral("Неправильный поля \"Требуемый вес\""),
                       QStringLiteral("Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    // When groups are bound to devices, the number's prefix must agree with the group; this check
    // runs only on Save.
    if (saving && groupToDvc && !dm_.operations().pluNumbers.CheckPluNumberPrefix(number, *group)) {
        message(315, "PLU umber prefix doesn't consist with group number", 316, "Error!",
                QMessageBox::Warning);
        return std::nullopt;
    }
    // Sell-by days and sell-by hours exclude each other: 3 days with 0 hours passes, but 3 days
    // with 5 hours is rejected.
    if (*sellDays != 0 && *sellHours != 0) {
        message(317, "Invalid sell date or sell time format", 318, "Error!", QMessageBox::Warning);
        return std::nullopt;
    }
    if (saving) {
        // PluNumberTaken gets the number together with the loaded record's article. When it
        // returns an article, the message names it and Save stops.
        if (const auto taken =
                dm_.operations().pluNumbers.PluNumberTaken(number, record_.article)) {
            langMessageBox(this,
                           texts_.text(319, "Plu number already exists") + QLatin1Char('\n') +
                               texts_.text(320, "Articul ") + *taken,
                           texts_.text(321, "Error"), QMessageBox::Critical);
            return std::nullopt;
        }
    }
    // Starting from record_ keeps every value that neither this page nor its panels set.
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
    // The panels write their own parts last, into the same record.
    codes_->store(record);
    extras_->store(record);
    hi700_->store(record);
    return record;
}

void PluPage::add() {
    const auto record = checkedFields(Purpose::Add);
    if (!record)
        return;
    // On failure the page keeps showing the entered values.
    const auto number = catalogue::PluPageStore(dm_.operations().context).Insert(*record);
    if (!number) {
        message(324, "Error saving \"PLU\" table", 325, "Error!", QMessageBox::Critical);
        return;
    }
    // The new record is read back and shown under the number Insert returned.
    showObject(*number);
}

bool PluPage::save() {
    // Save needs a record read from the store, since Write targets current_.
    if (!current_) {
        message(306, "No records to edit", 307, "Error!", QMessageBox::Critical);
        return false;
    }
    const auto record = checkedFields(Purpose::Save);
    if (!record)
        return false;
    switch (catalogue::PluPageStore(dm_.operations().context).Write(*current_, *record)) {
    case catalogue::PluWriteResult::Written:
        // The record is read back under its possibly new number, so the page shows what was
        // stored.
        showObject(record->number);
        return true;
    case catalogue::PluWriteResult::ExtendedFailed:
        message(322, "Error writing extended PLU properties", 323, "Error!", QMessageBox::Critical);
        return false;
    // Falls through to the general table error below.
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
    // The number is copied before deletion; if DeletePlu fails, the page stays as it is.
    const qint64 number = *current_;
    if (!dm_.operations().deletion.DeletePlu(number))
        return;
    // When no record -1 is read, showObject falls back to the first remaining record, or clears
    // the page if none is left.
    showObject(-1);
}

bool PluPage::mayClose() {
    // Closing is always allowed when the warning is off or no record is shown.
    if (!dm_.settings().Communication.WarnOnEmptyUseBy || !current_)
        return true;
    // If any of the three periods is non-zero, the window closes without asking. Text that is not
    // a number counts as non-zero through value_or(1), so the question appears only when all three
    // are empty or 0.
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

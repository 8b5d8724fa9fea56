// The PLU page of the reference editor; see options_plu_page.h.
#include "ui/options_plu_page.h"

#include "catalogue/tdm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace zendra::ui {

namespace {

constexpr int kSm100MaximumSellDays = 416;

// Empty counts as 0; anything else must be an integer.
std::optional<int> integerField(const QLineEdit* field) {
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

PluPage::PluPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    form_ = new QFormLayout(this);
    addField(QStringLiteral("number"), 40, "PLU N", 6);
    addField(QStringLiteral("group"), 41, "Group N")->setReadOnly(true);
    addField(QStringLiteral("price"), 42, "Unit price");
    addField(QStringLiteral("barcode"), 43, "Barcode", 12);
    addField(QStringLiteral("article"), 44, "Articul")->setReadOnly(true);
    for (int i = 1; i <= 4; ++i)
        addField(QStringLiteral("name%1").arg(i), 44 + i, i == 1 ? "PLU name (up to 4 rows)" : "",
                 98);
    addField(QStringLiteral("sellDays"), 49, "Sell by (days)");
    addField(QStringLiteral("sellHours"), 50, "Sell by (hours)", 2);
    addField(QStringLiteral("useDays"), 51, "Use by (days)");
    addField(QStringLiteral("packedDays"), 52, "Pack. date");
    addField(QStringLiteral("tare"), 53, "Tare ref.");
    addField(QStringLiteral("barcode2"), 54, "Barcode 2 (Pack.)", 13);
    priceBase_ = new QComboBox(this);
    priceBase_->addItems({texts_.text(55, "kilogramme"), texts_.text(56, "100 grammes")});
    form_->addRow(texts_.text(57, "Price base"), priceBase_);
    goodsType_ = new QComboBox(this);
    goodsType_->addItems({texts_.text(58, "weight"), texts_.text(59, "non-weight"),
                          texts_.text(60, "price weight"), texts_.text(61, "price non-weight")});
    form_->addRow(texts_.text(62, "PLU type"), goodsType_);
    labelFormat_ = new QComboBox(this);
    for (int i = 1; i <= 12; ++i)
        labelFormat_->addItem(QStringLiteral("T%1").arg(i));
    labelFormat_->addItems(
        {QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    for (int i = 1; i <= 9; ++i)
        labelFormat_->addItem(QStringLiteral("F%1").arg(i));
    form_->addRow(texts_.text(63, "Label format"), labelFormat_);
    addField(QStringLiteral("message"), 64, "Mess. N");
    addField(QStringLiteral("ingredient"), 65, "Ingredient N");
    uploadToLabeller_ = new QCheckBox(texts_.wide(66, "Upload to markirator"), this);
    blockLoad_ = new QCheckBox(texts_.wide(67, "Block upload"), this);
    form_->addRow(uploadToLabeller_);
    form_->addRow(blockLoad_);
    approved_ = new QPushButton(this);
    approved_->setObjectName(QStringLiteral("approved"));
    approved_->setCheckable(true);
    connect(approved_, &QPushButton::toggled, this, [this](bool confirmed) {
        approved_->setText(confirmed ? texts_.text(458, "Confirmed")
                                     : texts_.text(459, "Not confirmed"));
        approved_->setStyleSheet(confirmed ? QStringLiteral("color: green")
                                           : QStringLiteral("color: red"));
    });
    form_->addRow(approved_);
    connect(goodsType_, &QComboBox::currentIndexChanged, this,
            [this](int type) { priceBase_->setEnabled(type == 0 || type == 2); });
    applyFieldFlags();
}

QLineEdit* PluPage::addField(const QString& name, int number, const char* label, int maxLength) {
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    form_->addRow(*label ? texts_.text(number, label) : QString(), field);
    fields_.insert(name, field);
    return field;
}

QLineEdit* PluPage::field(const QString& name) const {
    return fields_.value(name);
}

void PluPage::applyFieldFlags() {
    using catalogue::FieldFlag;
    const catalogue::Settings& settings = dm_.settings();
    field(QStringLiteral("sellDays"))->setEnabled(settings.fieldFlag(FieldFlag::SellDate));
    field(QStringLiteral("sellHours"))->setEnabled(settings.fieldFlag(FieldFlag::SellTime));
    field(QStringLiteral("useDays"))->setEnabled(settings.fieldFlag(FieldFlag::UsedDate));
    field(QStringLiteral("packedDays"))->setEnabled(settings.fieldFlag(FieldFlag::PackedDate));
    field(QStringLiteral("tare"))->setEnabled(settings.fieldFlag(FieldFlag::PluTare));
    const bool names = settings.fieldFlag(FieldFlag::CommodityName);
    for (int i = 1; i <= 4; ++i)
        field(QStringLiteral("name%1").arg(i))
            ->setEnabled(names && (i == 1 || !settings.PLU.AutoCommodity));
    field(QStringLiteral("message"))->setVisible(settings.fieldFlag(FieldFlag::SpecMessByRef));
    field(QStringLiteral("ingredient"))
        ->setVisible(settings.fieldFlag(FieldFlag::IngredientsByRef));
}

void PluPage::showObject(qint64 object) {
    const catalogue::PluPageStore store(dm_.operations().context);
    std::optional<catalogue::PluPageRecord> record = store.Read(object);
    if (!record) {
        if (const auto first = store.First())
            record = store.Read(*first);
    }
    if (!record) {
        current_.reset();
        for (QLineEdit* field : std::as_const(fields_))
            field->clear();
        return;
    }
    showRecord(*record);
}

void PluPage::showRecord(const catalogue::PluPageRecord& record) {
    record_ = record;
    current_ = record.number;
    const QLocale locale = QLocale::system();
    field(QStringLiteral("number"))->setText(QString::number(record.number));
    field(QStringLiteral("group"))->setText(QString::number(record.group));
    field(QStringLiteral("price"))->setText(locale.toString(record.unitPrice, 'f', 2));
    field(QStringLiteral("barcode"))->setText(record.ean);
    field(QStringLiteral("article"))->setText(record.article);
    for (int i = 0; i < 4; ++i)
        field(QStringLiteral("name%1").arg(i + 1))->setText(record.names[std::size_t(i)]);
    field(QStringLiteral("sellDays"))->setText(QString::number(record.sellDate));
    field(QStringLiteral("sellHours"))->setText(QString::number(record.sellTime));
    field(QStringLiteral("useDays"))->setText(QString::number(record.usedDate));
    field(QStringLiteral("packedDays"))->setText(QString::number(record.packedDate));
    field(QStringLiteral("tare"))->setText(QString::number(record.tare));
    field(QStringLiteral("barcode2"))->setText(record.ean2);
    field(QStringLiteral("message"))->setText(QString::number(record.messageNumber));
    field(QStringLiteral("ingredient"))->setText(QString::number(record.ingredientNumber));
    priceBase_->setCurrentIndex(record.priceBase == 1 ? 1 : 0);
    goodsType_->setCurrentIndex(std::clamp(record.goodsType, 0, 3));
    priceBase_->setEnabled(record.goodsType == 0 || record.goodsType == 2);
    labelFormat_->setCurrentIndex(std::max(0, record.labelFormat - 1));
    uploadToLabeller_->setChecked(record.uploadToLabeller);
    blockLoad_->setChecked(record.blockLoad);
    approved_->setChecked(!record.approved);
    approved_->setChecked(record.approved);
}

void PluPage::previous() {
    if (!current_)
        return;
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Previous(*current_))
        showObject(*number);
}

void PluPage::next() {
    if (!current_)
        return;
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Next(*current_))
        showObject(*number);
}

void PluPage::add() {
    // New PLUs are made in their group from the catalogue tree, which gives the
    // number, article and barcode; here the page shows the new one.
    if (record_.group == 0)
        return;
    const auto department = dm_.operations().lookups.DepartmentOfGroup(record_.group);
    if (!department)
        return;
    if (const auto number = dm_.operations().records.NewPLU(*department, record_.group))
        showObject(*number);
}

void PluPage::message(int number, const char* text, int captionNumber, const char* caption,
                      QMessageBox::Icon icon) {
    langMessageBox(this, texts_.text(number, text), texts_.text(captionNumber, caption), icon);
}

std::optional<catalogue::PluPageRecord> PluPage::checkedFields() {
    const catalogue::Settings& settings = dm_.settings();
    const bool groupToDvc = settings.Communication.GroupToDVC;
    bool ok = false;
    const qint64 number = field(QStringLiteral("number"))->text().trimmed().toLongLong(&ok);
    if (!ok || number % (groupToDvc ? 100000 : 1000000) == 0) {
        message(311, "Invalid PLU number", 312, "Error!", QMessageBox::Critical);
        return std::nullopt;
    }
    catalogue::PluPageRecord record = record_;
    record.number = number;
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
    if (!ok || !group || !messageNumber || !ingredientNumber || !sellDays || !sellHours ||
        !useDays || !packedDays || !tare) {
        message(313, "Invalid number format", 314, "Error!", QMessageBox::Critical);
        return std::nullopt;
    }
    if (*sellDays > kSm100MaximumSellDays) {
        langMessageBox(this, QStringLiteral("Для весов SM-100 максимальное значение даты - 416"),
                       QStringLiteral(",Предупреждение"), QMessageBox::Warning);
        return std::nullopt;
    }
    if (groupToDvc && !dm_.operations().pluNumbers.CheckPluNumberPrefix(number, *group)) {
        message(315, "PLU umber prefix doesn't consist with group number", 316, "Error!",
                QMessageBox::Warning);
        return std::nullopt;
    }
    if (*sellDays != 0 && *sellHours != 0) {
        message(317, "Invalid sell date or sell time format", 318, "Error!", QMessageBox::Warning);
        return std::nullopt;
    }
    if (const auto taken = dm_.operations().pluNumbers.PluNumberTaken(number, record.article)) {
        langMessageBox(this,
                       texts_.text(319, "Plu number already exists") + QLatin1Char('\n') +
                           texts_.text(320, "Articul ") + *taken,
                       texts_.text(321, "Error"), QMessageBox::Critical);
        return std::nullopt;
    }
    record.unitPrice = price;
    record.ean = field(QStringLiteral("barcode"))->text();
    for (int i = 0; i < 4; ++i)
        record.names[std::size_t(i)] = field(QStringLiteral("name%1").arg(i + 1))->text();
    record.sellDate = *sellDays;
    record.sellTime = *sellHours;
    record.usedDate = *useDays;
    record.packedDate = *packedDays;
    record.tare = *tare;
    record.ean2 = field(QStringLiteral("barcode2"))->text();
    record.priceBase = priceBase_->currentIndex();
    record.goodsType = goodsType_->currentIndex();
    record.labelFormat = labelFormat_->currentIndex() + 1;
    record.messageNumber = *messageNumber;
    record.ingredientNumber = *ingredientNumber;
    record.uploadToLabeller = uploadToLabeller_->isChecked();
    record.blockLoad = blockLoad_->isChecked();
    record.approved = approved_->isChecked();
    return record;
}

bool PluPage::save() {
    if (!current_) {
        message(306, "No records to edit", 307, "Error!", QMessageBox::Critical);
        return false;
    }
    const auto record = checkedFields();
    if (!record)
        return false;
    if (!catalogue::PluPageStore(dm_.operations().context).Write(*current_, *record)) {
        message(324, "Error saving \"PLU\" table", 325, "Error!", QMessageBox::Critical);
        return false;
    }
    showObject(record->number);
    return true;
}

void PluPage::remove() {
    if (!current_)
        return;
    if (!confirm(this, texts_.text(434, "Delete current record?"),
                 texts_.text(435, "Confirmation")))
        return;
    const qint64 number = *current_;
    if (!dm_.operations().deletion.DeletePlu(number))
        return;
    showObject(-1);
}

bool PluPage::mayClose() {
    if (!dm_.settings().Communication.WarnOnEmptyUseBy || !current_)
        return true;
    for (const char* name : {"sellDays", "sellHours", "useDays"}) {
        if (integerField(field(QString::fromLatin1(name))).value_or(1) != 0)
            return true;
    }
    QMessageBox box(QMessageBox::Question, texts_.text(450, "Confirmation"),
                    texts_.text(448, "Use by is empty") + QLatin1Char('\n') +
                        texts_.text(449, "Leave the PLU as is and close the window?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace zendra::ui

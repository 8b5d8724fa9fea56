// The PLU page of the reference editor: its fields, panels and moving between
// records; the writing commands are in options_plu_page_commands.cpp. See
// options_plu_page.h.
#include "ui/editor/plu_page.h"

#include "catalogue/tdm1.h"
#include "ui/editor/plu_codes_panel.h"
#include "ui/editor/plu_extras_panel.h"
#include "ui/editor/plu_hi700_panel.h"
#include "ui/settings/keyboard_layout_form.h"
#include "ui/widgets/fitting_scroll_area.h"
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Typing limit of each of the four name rows, applied through showText when a name is shown.
constexpr int kNameRowLength = 98;
constexpr int kNameRowWidth = 240; // pixels: room for a name row beside its font size

// Two decimals, unless the price has more: saving must not round it.
QString priceText(const QLocale& locale, double price) {
    // The two-decimal form is used only if it parses back to the same value: 12.5 gives "12.50",
    // but 1.234 would come back as 1.23, so the shortest exact form "1.234" is shown.
    const QString cents = locale.toString(price, 'f', 2);
    if (locale.toDouble(cents) == price)
        return cents;
    return locale.toString(price, 'f', QLocale::FloatingPointShortest);
}

// Row index 0 to 3 gives name1 to name4, used both as the widget's object name and as its key in
// fields_ and typingLimits_.
QString nameField(int row) {
    return QStringLiteral("name%1").arg(row + 1);
}

} // namespace

PluPage::PluPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    auto* main = new QWidget(this);
    form_ = new QFormLayout(main);
    form_->setContentsMargins(0, 0, 0, 0);
    // Each call passes the text number and fallback label for the texts table; the last argument
    // is the typing limit, for example 6 characters for the PLU number.
    addField(QStringLiteral("number"), 40, "PLU N", 6);
    addField(QStringLiteral("group"), 41, "Group N")->setReadOnly(true);
    addField(QStringLiteral("price"), 42, "Unit price");
    addField(QStringLiteral("barcode"), 43, "Barcode", 12);
    addField(QStringLiteral("article"), 44, "Articul")->setReadOnly(true);
    const catalogue::PLUSettings& pluSettings = dm.settings().PLU;
    const std::array<int, 4> fonts{pluSettings.FontSize1, pluSettings.FontSize2,
                                   pluSettings.FontSize3, pluSettings.FontSize4};
    for (int row = 0; row < 4; ++row) {
        auto* line = new QWidget(main);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLineEdit(line);
        name->setObjectName(nameField(row));
        name->setMinimumWidth(kNameRowWidth);
        // Name rows are registered in fields_ and typingLimits_ like the other fields, so showText
        // and clearFields reach them by name.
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
    approved_ = new QPushButton(main);
    approved_->setObjectName(QStringLiteral("approved"));
    approved_->setCheckable(true);
    // Caption and colour follow the checked state; showRecord relies on this handler to refresh
    // them.
    connect(approved_, &QPushButton::toggled, this, [this](bool confirmed) {
        approved_->setText(confirmed ? texts_.text(458, "Confirmed")
                                     : texts_.text(459, "Not confirmed"));
        approved_->setStyleSheet(confirmed ? QStringLiteral("color: green")
                                           : QStringLiteral("color: red"));
        if (window()->isVisible())
            assignMnemonics(window()); // the new caption gets a letter of its own
    });
    form_->addRow(approved_);
    // Changing the type shows or hides the price base row at once.
    connect(goodsType_, &QComboBox::currentIndexChanged, this,
            [this] { showPriceBaseFor(selectedCode(goodsType_)); });

    codes_ = new PluCodesPanel(texts_, this);
    extras_ = new PluExtrasPanel(texts_, this);
    connect(extras_, &PluExtrasPanel::keyboardLayoutRequested, this,
            [this] { TFKeyType::open(dm_, this); });
    hi700_ = new PluHi700Panel(texts_, this);

    // Two columns (the PLU's own fields with its HI-700 fields; formats with the
    // further properties) that scroll up and down: three side by side were
    // wider than a 1366 px screen once translated. Tab walks down a column first.
    auto* content = new QWidget;
    // The content widget has no parent when created; setWidget on the scroll area takes ownership
    // of it.
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(main);
    left->addWidget(hi700_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(codes_);
    right->addWidget(extras_);
    right->addStretch();
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* scroll = new FittingScrollArea(this);
    scroll->setObjectName(QStringLiteral("pluScroll"));
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Flags first, then clearing: clearFields() resets current_ so navigation does nothing until a
    // record is shown, and it shows the price base row for type 0.
    applyFieldFlags();
    clearFields();
}

// text-lookup addField: options
QLineEdit* PluPage::addField(const QString& name, int number, const char* label, int maxLength) {
    // Registers the field under its name in both maps; showText applies a limit above 0 through
    // showStoredText and otherwise sets the text as it is.
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    form_->addRow(texts_.text(number, label), field);
    fields_.insert(name, field);
    typingLimits_.insert(name, maxLength);
    return field;
}

// Works only for names registered in fields_, that is, fields from addField and the name rows, not
// the extras panel's number fields.
void PluPage::showText(const QString& name, const QString& text) {
    QLineEdit* edit = fields_.value(name);
    const int limit = typingLimits_.value(name);
    if (limit > 0)
        showStoredText(edit, text, limit);
    else
        edit->setText(text);
}

// Looks in the page's own fields first, then among the extras panel's number fields, so "glaze"
// can be reached through the page; a name found in neither gives null.
QLineEdit* PluPage::field(const QString& name) const {
    if (QLineEdit* own = fields_.value(name))
        return own;
    return extras_->field(name);
}

// Disabled fields still show their values, whereas the message and ingredient rows are hidden
// entirely.
void PluPage::applyFieldFlags() {
    using catalogue::FieldFlag;
    const catalogue::Settings& settings = dm_.settings();
    field(QStringLiteral("sellDays"))->setEnabled(settings.fieldFlag(FieldFlag::SellDate));
    field(QStringLiteral("sellHours"))->setEnabled(settings.fieldFlag(FieldFlag::SellTime));
    field(QStringLiteral("useDays"))->setEnabled(settings.fieldFlag(FieldFlag::UsedDate));
    field(QStringLiteral("packedDays"))->setEnabled(settings.fieldFlag(FieldFlag::PackedDate));
    field(QStringLiteral("tare"))->setEnabled(settings.fieldFlag(FieldFlag::PluTare));
    const bool names = settings.fieldFlag(FieldFlag::CommodityName);
    for (int row = 0; row < 4; ++row)
        field(nameField(row))->setEnabled(names && (row == 0 || !settings.PLU.AutoCommodity));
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
    // Forgets the current record, so previous() and next() do nothing, and empties every
    // registered field; the three panels are not touched.
    current_.reset();
    record_ = {};
    for (const QString& name : fields_.keys())
        showText(name, QString());
    showPriceBaseFor(0);
}

void PluPage::showObject(qint64 object) {
    // Reads the requested record. If it is gone, the first record is shown instead, and only an
    // empty store clears the page.
    const catalogue::PluPageStore store(dm_.operations().context);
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
    // record_ keeps the full record as read, including values that no widget on this page shows.
    record_ = record;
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
    // Set to the opposite value first and then to the real one, so toggled always fires and the
    // caption and colour are refreshed even when the state does not change.
    approved_->setChecked(!record.approved);
    approved_->setChecked(record.approved);
    // Each panel fills its own widgets from the same record.
    codes_->load(record);
    extras_->load(record);
    hi700_->load(record);
}

// Does nothing before a record is shown or when the store has no previous record; otherwise
// showObject rereads that record by its number.
void PluPage::previous() {
    if (!current_)
        return;
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Previous(*current_))
        showObject(*number);
}

// Does nothing before a record is shown or when the store has no next record; otherwise showObject
// rereads that record by its number.
void PluPage::next() {
    if (!current_)
        return;
    if (const auto number = catalogue::PluPageStore(dm_.operations().context).Next(*current_))
        showObject(*number);
}

} // namespace zendra::ui

// The PLU settings page; see plu_settings_page.h.
#include "ui/editor/plu_settings_page.h"

#include "catalogue/schema_codes.h"
#include "catalogue/tdm1.h"
#include "ui/editor/plu_codes_panel.h"
#include "ui/editor/record_page.h"
#include "ui/settings/ean128_composer_form.h"
#include "ui/settings/plu_statuses_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace zendra::ui {

namespace {

// Clipping is allowed only with this label width. saveSettings refuses clipping with any other
// width.
constexpr int kClippingWidth = 58;
// The separator code used when the separator field holds no code from 1 to 0xFF.
constexpr int kDefaultSeparator = 3;

// text-section: options
QComboBox* orderBox(QWidget* parent, const UiTexts& texts, int stored) {
    auto* box = new QComboBox(parent);
    box->addItem(texts.wide(140, "by name"), 0);
    box->addItem(texts.wide(141, "by PLU number"), 1);
    // Item data 0 means by name and 1 means by PLU number. Any non-zero stored value selects the
    // second item.
    box->setCurrentIndex(stored != 0 ? 1 : 0);
    return box;
}

} // namespace

int separatorCode(const QString& text) {
    bool ok = false;
    // The text is read as hexadecimal, so "0a" gives 10 and "FF" gives 255. An empty field or "00"
    // falls back to 3.
    const int code = text.trimmed().toInt(&ok, 16);
    return ok && code > 0 && code <= 0xFF ? code : kDefaultSeparator;
}

PluSettingsPage::PluSettingsPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    // These settings are only read here. Changes reach the store only through saveSettings.
    const catalogue::PLUSettings& plu = dm.settings().PLU;
    barcodeFormat_ = new QComboBox(this);
    barcodeFormat_->addItems(scaleBarcodeFormatNames(texts_));
    // BarFormat is used directly as the list index.
    barcodeFormat_->setCurrentIndex(plu.BarFormat);
    prefix_ = new QLineEdit(plu.BarPrefix, this);
    prefix_->setObjectName(QStringLiteral("barPrefix"));
    prefix_->setMaxLength(2);
    labelWidth_ = new QComboBox(this);
    for (int width : {37, 40, 43, 58})
        labelWidth_->addItem(QString::number(width), width);
    // findData gives -1 for a stored width that is not in the list, and max turns that into the
    // first item, 37.
    labelWidth_->setCurrentIndex(std::max(0, labelWidth_->findData(plu.LabelWidth)));
    labelWidthLabel_ = new QLabel(texts_.text(131, "Label width (mm)"), this);
    autoProp_ = new QCheckBox(
        texts_.wide(486, "присваивать сообщения и ингредиенты при загрузке артикула"), this);
    autoProp_->setChecked(dm.settings().Communication.AutoProp);
    autoCommodity_ =
        new QCheckBox(texts_.wide(487, "автоматическое форматирование названия товара"), this);
    autoCommodity_->setChecked(plu.AutoCommodity);
    clipping_ =
        new QCheckBox(texts_.wide(488, "обрезать название товара (для формата 58 мм)"), this);
    clipping_->setChecked(plu.m_iNameAlgorithm);
    longBarcode_ = new QCheckBox(texts_.wide(489, "расширенный штрих-код"), this);
    longBarcode_->setChecked(plu.LongBarCode);
    reportOrder_ = orderBox(this, texts_, plu.OrderType);
    treeOrder_ = orderBox(this, texts_, plu.TreeOrderType);
    auto* fonts = new QHBoxLayout;
    // The boxes are made in name-row order. saveSettings relies on this order when it writes
    // FontSize1..FontSize4 from nameFonts_[0..3].
    for (int code : {plu.FontSize1, plu.FontSize2, plu.FontSize3, plu.FontSize4}) {
        QComboBox* box = fontSizeBox(this, code);
        nameFonts_ << box;
        fonts->addWidget(box);
    }
    separatorOn_ = new QCheckBox(texts_.wide(132, "Split names at the character"), this);
    separatorOn_->setChecked(plu.AutoSplit);
    // The code is shown as two upper-case hex digits padded with 0, so 10 appears as "0A".
    separator_ = new QLineEdit(
        QStringLiteral("%1").arg(plu.SplitSymbol, 2, 16, QLatin1Char('0')).toUpper(), this);
    separator_->setObjectName(QStringLiteral("separator"));
    separator_->setMaxLength(2);
    // The validator allows at most two hex digits but accepts an empty field. separatorCode turns
    // empty into 3 on save.
    separator_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), separator_));
    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(separatorOn_);
    separatorRow->addWidget(separator_);
    ean128_ = new QLineEdit(plu.DefEAN128C, this);
    ean128_->setMaxLength(48);
    totalEan128_ = new QLineEdit(plu.DefItogEAN128C, this);
    totalEan128_->setMaxLength(48);
    reportAfterUpload_ =
        new QCheckBox(texts_.wide(133, "Read reports after scheduled uploads"), this);
    reportAfterUpload_->setChecked(plu.ReportAfterIMP);
    transReportAfterUpload_ =
        new QCheckBox(texts_.wide(134, "Read transaction reports after scheduled uploads"), this);
    transReportAfterUpload_->setChecked(plu.TransReportAfterIMP);

    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(135, "Barcode format"), barcodeFormat_);
    layout->addRow(texts_.text(136, "Default barcode prefix"), prefix_);
    layout->addRow(labelWidthLabel_, labelWidth_);
    layout->addRow(autoProp_);
    layout->addRow(autoCommodity_);
    layout->addRow(clipping_);
    layout->addRow(longBarcode_);
    layout->addRow(texts_.text(137, "Report PLU sort"), reportOrder_);
    layout->addRow(texts_.text(138, "Tree PLU sort"), treeOrder_);
    layout->addRow(texts_.text(139, "PLU name font sizes"), fonts);
    layout->addRow(separatorRow);
    // Each compose button edits the line edit it was made for.
    composeEan128_ = composeButton(ean128_, QStringLiteral("composeEan128"));
    composeTotalEan128_ = composeButton(totalEan128_, QStringLiteral("composeTotalEan128"));
    auto* ean128Row = new QHBoxLayout;
    ean128Row->addWidget(ean128_);
    ean128Row->addWidget(composeEan128_);
    auto* totalEan128Row = new QHBoxLayout;
    totalEan128Row->addWidget(totalEan128_);
    totalEan128Row->addWidget(composeTotalEan128_);
    statuses_ = new QPushButton(texts_.text(145, "PLU statuses"), this);
    statuses_->setObjectName(QStringLiteral("pluStatuses"));
    connect(statuses_, &QPushButton::clicked, this, &PluSettingsPage::openStatuses);
    layout->addRow(texts_.text(142, "Default EAN128C"), ean128Row);
    layout->addRow(texts_.text(143, "Default EAN128C (totals)"), totalEan128Row);
    layout->addRow(reportAfterUpload_);
    layout->addRow(transReportAfterUpload_);
    layout->addRow(statuses_);
    // toggled fires only on changes, so the call below sets the initial visibility and enablement
    // from the stored value.
    connect(autoCommodity_, &QCheckBox::toggled, this, &PluSettingsPage::applyAutoCommodity);
    applyAutoCommodity();
}

QPushButton* PluSettingsPage::composeButton(QLineEdit* field, const QString& name) {
    auto* button = new QPushButton(texts_.text(144, "Compose..."), this);
    button->setObjectName(name);
    connect(button, &QPushButton::clicked, this, [this, field] {
        // The composer's text is stored only by "Save Settings", like a typed one.
        if (const auto text = TFCode128C::compose(dm_.texts(), field->text(), this))
            field->setText(*text);
    });
    return button;
}

void PluSettingsPage::openStatuses() {
    // Not modal, so the settings page stays usable beside it.
    auto* window = new TFPluStat(dm_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void PluSettingsPage::applyAutoCommodity() {
    const bool automatic = autoCommodity_->isChecked();
    // Label width applies only with automatic formatting, so it is hidden otherwise. The name font
    // sizes apply only without automatic formatting, so they are disabled when it is on.
    labelWidthLabel_->setVisible(automatic);
    labelWidth_->setVisible(automatic);
    for (QComboBox* box : nameFonts_)
        box->setEnabled(!automatic);
}

// text-lookup error: options +1 "Error!"
void PluSettingsPage::error(int number, const char* text) {
    // The caption's text number is always the message number plus 1.
    langMessageBox(this, texts_.text(number, text), texts_.text(number + 1, "Error!"),
                   QMessageBox::Critical);
}

bool PluSettingsPage::saveSettings() {
    // The field takes at most 2 characters, so this check refuses only shorter prefixes, empty
    // included.
    if (prefix_->text().size() != 2) {
        error(262, "Barcode prefix length has to be 2");
        return false;
    }
    const int width = labelWidth_->currentData().toInt();
    if (clipping_->isChecked() && width != kClippingWidth) {
        error(264, "Clipping is possible only for 58mm formats");
        return false;
    }
    const bool automatic = autoCommodity_->isChecked();
    // Font sizes are checked only when they are editable. With automatic formatting, the stored
    // sizes stay as they were below.
    if (!automatic) {
        for (QComboBox* box : nameFonts_) {
            if (fontSizeCode(box) < 0) {
                error(240, "Font sise not selected");
                return false;
            }
        }
    }
    // Every value is copied into the settings object before SavePLU is called. A failed SavePLU
    // shows only the error and leaves these values in the object.
    catalogue::Settings& settings = dm_.settings();
    catalogue::PLUSettings& plu = settings.PLU;
    plu.BarFormat = barcodeFormat_->currentIndex();
    plu.BarPrefix = prefix_->text();
    plu.LabelWidth = width;
    settings.Communication.AutoProp = autoProp_->isChecked();
    plu.AutoCommodity = automatic;
    plu.m_iNameAlgorithm = clipping_->isChecked();
    plu.LongBarCode = longBarcode_->isChecked();
    plu.OrderType = reportOrder_->currentData().toInt();
    plu.TreeOrderType = treeOrder_->currentData().toInt();
    if (!automatic) {
        plu.FontSize1 = fontSizeCode(nameFonts_[0]);
        plu.FontSize2 = fontSizeCode(nameFonts_[1]);
        plu.FontSize3 = fontSizeCode(nameFonts_[2]);
        plu.FontSize4 = fontSizeCode(nameFonts_[3]);
    }
    plu.AutoSplit = separatorOn_->isChecked();
    // The field is rewritten in normalised form: "a" saves 10 and shows "0A", and an empty field
    // saves 3 and shows "03".
    plu.SplitSymbol = separatorCode(separator_->text());
    separator_->setText(
        QStringLiteral("%1").arg(plu.SplitSymbol, 2, 16, QLatin1Char('0')).toUpper());
    plu.DefEAN128C = ean128_->text();
    plu.DefItogEAN128C = totalEan128_->text();
    plu.ReportAfterIMP = reportAfterUpload_->isChecked();
    plu.TransReportAfterIMP = transReportAfterUpload_->isChecked();
    if (!settings.SavePLU()) {
        error(260, "Error saving registry");
        return false;
    }
    return true;
}

} // namespace zendra::ui

// The PLU page's HI-700 fields; see options_plu_hi700_panel.h.
#include "ui/editor/plu_hi700_panel.h"

#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Base-10 integer after trimming. Empty text, decimals and negatives give no value: " 12 " gives
// 12, while "-1" and "1.5" give nothing.
std::optional<int> wholeNumber(const QLineEdit* field) {
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

QLineEdit* numberField(const char* name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// Names of the layouts whose names are known; the others show their code.
QString barcodeLayoutName(int code) {
    switch (code) {
    case PluHi700Panel::kFirstBarcodeCode:
        return QStringLiteral("FF CCCCC CCCCC CD");
    // The last layout code: 3 + 17 - 1 = 19.
    case PluHi700Panel::kFirstBarcodeCode + PluHi700Panel::kBarcodeCodes - 1:
        return QStringLiteral("M&S(W) - FF CCCCC 8CD WWWW CD");
    default:
        return QString::number(code);
    }
}

} // namespace

// text-section: options
PluHi700Panel::PluHi700Panel(const UiTexts& texts, QWidget* parent) : QWidget(parent) {
    auto* box = new QGroupBox(texts.text(85, "HI-700"), this);
    auto* form = new QFormLayout(box);
    auto* kind = new QWidget(box);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    byWeight_ = new QRadioButton(texts.wide(86, "by weight"), kind);
    byCount_ = new QRadioButton(texts.wide(87, "by count"), kind);
    byCount_->setObjectName(QStringLiteral("hi700ByCount"));
    kindLayout->addWidget(byWeight_);
    kindLayout->addWidget(byCount_);
    // By weight is preselected, so one of the two buttons is checked even before load().
    byWeight_->setChecked(true);
    form->addRow(kind);
    amount_ = numberField("hi700Amount", box);
    form->addRow(texts.text(88, "Amount per box"), amount_);
    pause_ = numberField("hi700Pause", box);
    form->addRow(texts.text(89, "Pause between boxes (s)"), pause_);
    copies_ = numberField("hi700Copies", box);
    form->addRow(texts.text(90, "Receipt copies"), copies_);
    barcodeFormat_ = new QComboBox(box);
    barcodeFormat_->setObjectName(QStringLiteral("hi700BarcodeFormat"));
    // Item 0 with code 0 is the default entry; the layout codes 3 to 19 follow, each with its code
    // as item data.
    barcodeFormat_->addItem(texts.text(92, "default (from settings)"), 0);
    for (int code = kFirstBarcodeCode; code < kFirstBarcodeCode + kBarcodeCodes; ++code)
        barcodeFormat_->addItem(barcodeLayoutName(code), code);
    form->addRow(texts.text(68, "Barcode format"), barcodeFormat_);
    boxesPerPallet_ = numberField("hi700BoxesPerPallet", box);
    form->addRow(texts.text(91, "Boxes per pallet"), boxesPerPallet_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

void PluHi700Panel::load(const catalogue::PluPageRecord& record) {
    const catalogue::PluHi700Fields& hi700 = record.hi700;
    (hi700.resetOnCount ? byCount_ : byWeight_)->setChecked(true);
    // The amount is written in the locale's decimal form, the form amountValid() and store()
    // parse. The other numbers are whole and are written without the locale.
    amount_->setText(QLocale::system().toString(hi700.resetValue, 'g', 10));
    pause_->setText(QString::number(hi700.restartTime));
    copies_->setText(QString::number(hi700.labelCopies));
    selectCode(barcodeFormat_, hi700.barcodeFormat);
    boxesPerPallet_->setText(QString::number(hi700.resetValue2));
}

bool PluHi700Panel::numbersValid() const {
    const QString copies = copies_->text().trimmed();
    // Empty text and "0" pass this check; those are exactly the values fixMissingCopies() rewrites
    // to 1.
    const bool copiesValid =
        copies.isEmpty() || copies == QStringLiteral("0") || wholeNumber(copies_);
    return wholeNumber(pause_) && wholeNumber(boxesPerPallet_) && copiesValid;
}

// Returns false and leaves the field alone when copies are given, so the caller can tell whether
// the value was changed.
bool PluHi700Panel::fixMissingCopies() {
    const QString copies = copies_->text().trimmed();
    if (!copies.isEmpty() && copies != QStringLiteral("0"))
        return false;
    copies_->setText(QStringLiteral("1"));
    return true;
}

bool PluHi700Panel::amountValid() const {
    bool ok = false;
    QLocale::system().toDouble(amount_->text().trimmed(), &ok);
    return ok;
}

void PluHi700Panel::store(catalogue::PluPageRecord& record) const {
    catalogue::PluHi700Fields& hi700 = record.hi700;
    hi700.resetOnCount = byCount_->isChecked();
    hi700.resetValue = QLocale::system().toDouble(amount_->text().trimmed());
    hi700.restartTime = wholeNumber(pause_).value_or(0);
    // Empty copies are stored as 1 rather than 0, the same value fixMissingCopies() writes.
    hi700.labelCopies = wholeNumber(copies_).value_or(1);
    hi700.barcodeFormat = selectedCode(barcodeFormat_);
    hi700.resetValue2 = wholeNumber(boxesPerPallet_).value_or(0);
}

} // namespace zendra::ui

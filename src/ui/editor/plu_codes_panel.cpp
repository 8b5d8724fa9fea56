// The PLU page's formats; see options_plu_codes_panel.h.
#include "ui/editor/plu_codes_panel.h"

#include "catalogue/schema_codes.h"
#include "ui/settings/ean128_composer_form.h"
#include "ui/widgets/stored_value_fields.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Code of the multi-barcode type for which the EAN128C composer button is enabled; with any other
// type the button is greyed out.
constexpr int kEan128C = 4;

// Creates an empty combo box with the object name used to find it; the caller adds the items.
QComboBox* codeBox(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Takes the list by value and replaces in place each entry equal to one of the stored words with
// its text in the window's language. Other entries, such as barcode layouts, stay as they are, so
// the list keeps its length and order.
QStringList translatedWords(const UiTexts& texts, QStringList names) {
    // text-table wordEntries: options
    const std::pair<const char*, std::pair<int, const char*>> wordEntries[] = {
        {"По умолчанию (из SPEC)", {490, "default (from SPEC)"}},
        {"Нет штрих - кода", {491, "no barcode"}},
        {"Номер PLU, вес, стоимость", {492, "PLU number, weight, price"}},
        {"Формируется автоматически", {493, "auto"}}};
    for (QString& name : names) {
        for (const auto& [stored, text] : wordEntries) {
            if (name == QString::fromUtf8(stored))
                // text-ids: wordEntries
                name = texts.text(text.first, text.second);
        }
    }
    return names;
}

} // namespace

QStringList scaleBarcodeFormatNames(const UiTexts& texts) {
    return translatedWords(texts, catalogue::scaleBarcodeFormats());
}

QStringList labellerBarcodeFormatNames(const UiTexts& texts) {
    return translatedWords(texts, catalogue::labellerBarcodeFormats());
}

// text-section: options
PluCodesPanel::PluCodesPanel(const UiTexts& texts, QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout;
    labelFormat_ = codeBox("labelFormat", this);
    // Items are added for codes 1, 2, 3 and so on until labelFormatName returns an empty name, so
    // no count of label formats is needed here.
    for (int code = 1; !catalogue::labelFormatName(code).isEmpty(); ++code)
        labelFormat_->addItem(catalogue::labelFormatName(code), code);
    form->addRow(texts.text(63, "Label format"), labelFormat_);
    packLabelFormat_ = codeBox("packLabelFormat", this);
    // The packer codes are not contiguous: 1 to 12, then 50 to 59, 22 items in all, each with its
    // code as item data.
    for (const int code :
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})
        packLabelFormat_->addItem(catalogue::packLabelFormatName(code), code);
    form->addRow(texts.text(70, "Packers label format"), packLabelFormat_);
    barcodeFormat_ = codeBox("barcodeFormat", this);
    addCodes(barcodeFormat_, scaleBarcodeFormatNames(texts));
    form->addRow(texts.text(68, "Barcode format"), barcodeFormat_);
    labellerBarcodeFormat_ = codeBox("labellerBarcodeFormat", this);
    addCodes(labellerBarcodeFormat_, labellerBarcodeFormatNames(texts));
    form->addRow(texts.text(69, "Barcode format for markirators"), labellerBarcodeFormat_);

    auto* multi = new QGroupBox(texts.text(71, "Multibarcodes"), this);
    auto* grid = new QGridLayout(multi);
    // text-table multiCaptions: options
    const std::array<std::pair<int, const char*>, 4> captions{
        {{72, "BC1"}, {73, "BC2"}, {74, "BC1 Total"}, {75, "BC2 Total"}}};
    // One grid row per multi-barcode, with the caption, type, data field and composer button in
    // columns 0 to 3. Object names count from 1, so row 0 gives multiType1, multiData1 and
    // compose1.
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const int row = int(i);
        grid->addWidget(new QLabel(texts.text(captions[i].first, captions[i].second), multi), row,
                        0);
        multiTypes_[i] = codeBox("", multi);
        multiTypes_[i]->setObjectName(QStringLiteral("multiType%1").arg(row + 1));
        addCodes(multiTypes_[i], catalogue::multiBarcodeTypes());
        grid->addWidget(multiTypes_[i], row, 1);
        multiData_[i] = new QLineEdit(multi);
        multiData_[i]->setObjectName(QStringLiteral("multiData%1").arg(row + 1));
        multiData_[i]->setMaxLength(kMultiDataLength);
        grid->addWidget(multiData_[i], row, 2);
        composers_[i] = new QPushButton(texts.text(76, "EAN128C"), multi);
        composers_[i]->setObjectName(QStringLiteral("compose%1").arg(row + 1));
        QLineEdit* data = multiData_[i];
        const localisation::TLanguageConvertor& language = texts.language();
        // The composer gets the current data text. A returned value replaces the field; no value,
        // as when the dialog is cancelled, leaves the field untouched.
        connect(composers_[i], &QPushButton::clicked, this, [this, data, &language] {
            if (const auto text = TFCode128C::compose(language, data->text(), this))
                data->setText(*text);
        });
        QPushButton* composer = composers_[i];
        QComboBox* type = multiTypes_[i];
        // The composer writes Code 128 C templates only.
        auto enable = [composer, type] { composer->setEnabled(selectedCode(type) == kEan128C); };
        connect(type, &QComboBox::currentIndexChanged, composer, enable);
        enable();
        grid->addWidget(composers_[i], row, 3);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    layout->addWidget(multi);
}

// Selects each stored code in its combo box. The four multi-barcode slots map one to one onto the
// record's array by index.
void PluCodesPanel::load(const catalogue::PluPageRecord& record) {
    selectCode(labelFormat_, record.labelFormat);
    // No packer format chosen (0) is stored as T1.
    if (record.packLabelFormat == 0)
        packLabelFormat_->setCurrentIndex(0);
    else
        selectCode(packLabelFormat_, record.packLabelFormat);
    selectCode(barcodeFormat_, record.barcodeFormat);
    selectCode(labellerBarcodeFormat_, record.labellerBarcodeFormat);
    for (std::size_t i = 0; i < multiTypes_.size(); ++i) {
        selectCode(multiTypes_[i], record.multiBarcodes[i].type);
        showStoredText(multiData_[i], record.multiBarcodes[i].data, kMultiDataLength);
    }
}

// Writes back each combo's selected code and the data text as typed; the data is not trimmed or
// checked here.
void PluCodesPanel::store(catalogue::PluPageRecord& record) const {
    record.labelFormat = selectedCode(labelFormat_);
    record.packLabelFormat = selectedCode(packLabelFormat_);
    record.barcodeFormat = selectedCode(barcodeFormat_);
    record.labellerBarcodeFormat = selectedCode(labellerBarcodeFormat_);
    for (std::size_t i = 0; i < multiTypes_.size(); ++i) {
        record.multiBarcodes[i].type = selectedCode(multiTypes_[i]);
        record.multiBarcodes[i].data = multiData_[i]->text();
    }
}

} // namespace zendra::ui

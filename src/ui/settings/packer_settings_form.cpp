// The packer settings window; see packer_settings_form.h.
#include "ui/settings/packer_settings_form.h"

#include "catalogue/tdm1.h"
#include "ui/settings/device_setting_lists.h"
#include "ui/settings/settings_dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

// Builds the window from the stored packer settings. Nothing is written back until Ok succeeds.
TFPackOpt::TFPackOpt(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("packopt")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Packers settings"));
    const catalogue::PackerSettings& packer = dm_.settings().Packer;

    userName_ = new QLineEdit(packer.UserName, this);
    // Both account fields accept at most 12 characters, so longer stored values show cut off and
    // would be saved that way.
    userName_->setMaxLength(12);
    password_ = new QLineEdit(packer.Password, this);
    password_->setMaxLength(12);
    // Sent to the packer in clear, but no need to show it to whoever passes by.
    password_->setEchoMode(QLineEdit::Password);
    ingredientsLength_ = new QLineEdit(QString::number(packer.IStringLength), this);
    acceptDigitsOnly(ingredientsLength_);
    fontSize_ = new QComboBox(this);
    fontSize_->addItems(packerFontNames());
    // packerFontEntry maps the stored font code to a list entry. Ok maps the entry back with
    // packerFontCode.
    fontSize_->setCurrentIndex(packerFontEntry(packer.INGRFontSize));
    labelFormat_ = new QComboBox(this);
    labelFormat_->addItems(packerLabelFormatNames());
    // The format code and the list entry are translated in both directions by the
    // packerLabelFormat helpers, not used as an index directly.
    labelFormat_->setCurrentIndex(packerLabelFormatEntry(packer.LFormat));
    labelWidth_ = new QComboBox(this);
    for (int width : labelWidths())
        labelWidth_->addItem(QString::number(width));
    labelWidth_->setCurrentIndex(labelWidthEntry(packer.LabelWidth));
    // The argument is the text number of the "No barcode" caption: 15 for the first list and 16
    // for the second.
    barcode_ = barcodeList(15);
    barcode_->setCurrentIndex(packerBarcodeEntry(packer.BarcodeFormat));
    secondBarcode_ = barcodeList(16);
    secondBarcode_->setCurrentIndex(packerBarcodeEntry(packer.BarcodeFormat2));

    // text-lookup checkBox: packopt
    auto checkBox = [this](int number, const char* text, bool checked) {
        // Each box is owned by the dialog. Its caption comes from the packopt texts, with the
        // given text as the fallback.
        auto* box = new QCheckBox(texts_.wide(number, text), this);
        box->setChecked(checked);
        return box;
    };
    clipName_ = checkBox(17, "Clip second row of PLU name", packer.m_iNameAlgorithm);
    centred_ = checkBox(18, "Centre ingredients text", packer.TextCentered);
    rezero_ = checkBox(19, "Auto rezero report", packer.RezeroPackReport);
    formatFromPlu_ = checkBox(31, "Формат этикетки из PLU", packer.LabelFormatFromPLU);
    specMessages_ = checkBox(33, "Загружать спецсообщения", packer.LoadSpecMessages);

    auto* form = new QFormLayout;
    form->addRow(texts_.text(4, "User name"), userName_);
    form->addRow(texts_.text(5, "Password"), password_);
    form->addRow(texts_.text(6, "Ingredients length"), ingredientsLength_);
    form->addRow(texts_.text(7, "Ingredients font size"), fontSize_);
    form->addRow(texts_.text(9, "Label format"), labelFormat_);
    form->addRow(texts_.text(11, "Label width (mm)"), labelWidth_);
    form->addRow(texts_.text(13, "Barcode format"), barcode_);
    form->addRow(texts_.text(14, "Second barcode"), secondBarcode_);
    // The five option boxes take full-width rows in this order, under the labelled fields.
    for (QCheckBox* box : {clipName_, centred_, rezero_, formatFromPlu_, specMessages_})
        form->addRow(box);

    // The OK caption is fixed and does not go through the texts table.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFPackOpt::Ok);
    auto* cancel = new QPushButton(texts_.text(20, "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Keeps Enter on the default OK button even while Cancel has focus.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

// text-lookup barcodeList: packopt caption "No barcode"
QComboBox* TFPackOpt::barcodeList(int noBarcodeNumber) {
    // Entry 0 is always "No barcode". Entries 1 to kPackerBarcodeEntries - 1 are named by
    // packerBarcodeName using the "Format %1" template. packerBarcodeEntry and packerBarcodeCode
    // translate between stored codes and these entries.
    auto* list = new QComboBox(this);
    list->addItem(texts_.wide(noBarcodeNumber, "No barcode"));
    for (int entry = 1; entry < kPackerBarcodeEntries; ++entry)
        list->addItem(packerBarcodeName(entry, texts_.text(34, "Format %1")));
    return list;
}

// Runs the checks in order: first a non-empty user name (the password may be empty), then the
// ingredients length. Either failure shows a message and stores nothing. After storing, a
// SavePacker failure leaves the in-memory values changed with the window open. Success shows a
// notice and closes.
void TFPackOpt::Ok() {
    if (userName_->text().isEmpty()) {
        langMessageBox(this, texts_.text(22, "Data fields are empty"), texts_.text(23, "Error"),
                       QMessageBox::Critical);
        return;
    }
    int length = 0;
    // The length must parse and lie between 0 and 65535, the largest unsigned 16-bit value. For
    // example, "70000" is rejected here.
    if (!parseWholeNumber(ingredientsLength_->text(), &length) || length < 0 || length > 65535) {
        langMessageBox(this, texts_.text(28, "Error saving parameters"), texts_.text(29, "Error"),
                       QMessageBox::Critical);
        return;
    }
    catalogue::Settings& settings = dm_.settings();
    catalogue::PackerSettings& packer = settings.Packer;
    packer.UserName = userName_->text();
    packer.Password = password_->text();
    packer.IStringLength = length;
    // Each list entry is converted back to its stored code with the same helper family that picked
    // the entry in the constructor.
    packer.INGRFontSize = packerFontCode(fontSize_->currentIndex());
    packer.LFormat = packerLabelFormatCode(labelFormat_->currentIndex());
    packer.LabelWidth = labelWidthCode(labelWidth_->currentIndex());
    packer.BarcodeFormat = packerBarcodeCode(barcode_->currentIndex());
    packer.BarcodeFormat2 = packerBarcodeCode(secondBarcode_->currentIndex());
    packer.m_iNameAlgorithm = clipName_->isChecked();
    packer.TextCentered = centred_->isChecked();
    packer.RezeroPackReport = rezero_->isChecked();
    packer.LabelFormatFromPLU = formatFromPlu_->isChecked();
    packer.LoadSpecMessages = specMessages_->isChecked();
    if (!settings.SavePacker()) {
        langMessageBox(this, texts_.text(26, "Error saving parameters"), texts_.text(27, "Error"),
                       QMessageBox::Critical);
        return;
    }
    langMessageBox(this, texts_.text(24, "Parameters saved"), texts_.text(25, "Information"),
                   QMessageBox::Information);
    accept();
}

} // namespace zendra::ui

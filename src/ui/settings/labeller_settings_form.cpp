// The labeller settings window; see labeller_settings_form.h.
#include "ui/settings/labeller_settings_form.h"

#include "catalogue/tdm1.h"
#include "ui/settings/device_setting_lists.h"
#include "ui/settings/settings_dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zendra::ui {

// Builds the window from the stored labeller settings. Most values go back only through Ok. The
// row and name font lists write into dm_.settings() as soon as the user picks an entry, so
// pressing Close does not undo those choices.
TFMarkOpt::TFMarkOpt(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("markopt")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Markirator settings"));
    const catalogue::Settings& settings = dm_.settings();
    const catalogue::MarkiratorSettings& labeller = settings.Markirator;

    labelFormat_ = new QComboBox(this);
    labelFormat_->addItems(labellerLabelFormatNames());
    // LFormat is stored one-based, since Ok writes currentIndex() + 1. A stored LFormat of 3
    // therefore selects entry 2, the third format name.
    labelFormat_->setCurrentIndex(
        entryOrFirst(labeller.LFormat - 1, labellerLabelFormatNames().size()));
    spacing_ = new QSpinBox(this);
    // QSpinBox clamps setValue to this range. A stored Distance of 1500 shows as 1000 and is
    // written back as 1000 when OK is pressed.
    spacing_->setRange(-20, 1000);
    spacing_->setValue(labeller.Distance);
    beltSpeed_ = new QComboBox(this);
    beltSpeed_->addItems(
        {texts_.wide(8, "Low"), texts_.wide(9, "Average"), texts_.wide(10, "High")});
    // ConvSpeed is the zero-based index into these three names. Ok stores currentIndex() back
    // unchanged.
    beltSpeed_->setCurrentIndex(entryOrFirst(labeller.ConvSpeed, 3));
    labelWidth_ = new QComboBox(this);
    for (int width : labelWidths())
        labelWidth_->addItem(QString::number(width));
    // The list shows widths in millimetres. The stored code is turned into an entry here by
    // labelWidthEntry and back by labelWidthCode in Ok, the same pair the packer window uses.
    labelWidth_->setCurrentIndex(labelWidthEntry(labeller.LabelWidth));
    ingredientsLength_ = new QLineEdit(QString::number(labeller.IStringLength), this);
    // Ok still parses the text and rejects it if it is not a whole number.
    acceptDigitsOnly(ingredientsLength_);
    printSpeed_ = new QComboBox(this);
    printSpeed_->addItems(labellerPrintSpeedNames());
    printSpeed_->setCurrentIndex(entryOrFirst(labeller.AXSpeed, labellerPrintSpeedNames().size()));
    clipName_ = new QCheckBox(texts_.wide(11, "Clip second row of name"), this);
    // m_iNameAlgorithm is used as a flag. Ok stores isChecked() back into it.
    clipName_->setChecked(labeller.m_iNameAlgorithm);
    centred_ = new QCheckBox(texts_.wide(12, "Centre ingredients text"), this);
    centred_->setChecked(labeller.TextCentered);

    auto* form = new QFormLayout;
    form->addRow(texts_.text(4, "Label format"), labelFormat_);
    form->addRow(texts_.text(5, "Spacing"), spacing_);
    form->addRow(texts_.text(6, "Belt speed"), beltSpeed_);
    form->addRow(texts_.text(7, "Label width (mm)"), labelWidth_);
    form->addRow(texts_.text(27, "Ingr. length"), ingredientsLength_);
    form->addRow(texts_.text(28, "Print speed"), printSpeed_);
    form->addRow(clipName_);
    form->addRow(centred_);

    auto* rows = new QGroupBox(texts_.text(13, "Rows"), this);
    auto* rowGrid = new QGridLayout(rows);
    // Fills grid row 0 with a "Font size" caption over each of the three list columns: grid
    // columns 1, 3 and 5.
    for (int column = 0; column < 3; ++column)
        rowGrid->addWidget(new QLabel(texts_.text(14, "Font size"), rows), 0, column * 2 + 1);
    for (int row = 1; row <= 15; ++row) {
        // mFontSize takes the one-based row number, the same number setMFontSize receives in
        // rowFontChosen.
        QComboBox* list = fontList(settings.INGRIDIENT.mFontSize(row));
        list->setObjectName(QStringLiteral("row%1").arg(row));
        // activated fires only on a user choice, not on setCurrentIndex. Because of that, the
        // programmatic updates made by rowFontChosen do not call it again.
        connect(list, &QComboBox::activated, this,
                [this, row](int entry) { rowFontChosen(row, entry); });
        // rowFont(row) reads this slot back with the same row - 1 index, so rows run from 1 to 15.
        rowFonts_[std::size_t(row - 1)] = list;
        // Rows of one position of three stand in one column.
        const int column = (row - 1) % 3;
        const int line = (row - 1) / 3 + 1;
        rowGrid->addWidget(new QLabel(QString::number(row), rows), line, column * 2);
        rowGrid->addWidget(list, line, column * 2 + 1);
    }

    auto* nameRows = new QGroupBox(texts_.text(15, "Font sizes when autoformat turned off"), this);
    auto* nameForm = new QFormLayout(nameRows);
    // text-table nameCaptions: markopt
    const std::array<std::pair<int, const char*>, 3> nameCaptions{
        {{16, "Row 1"}, {17, "Row 2"}, {18, "Row 3"}}};
    const std::array<int, 3> nameFonts{settings.PLU.FontSizeM1, settings.PLU.FontSizeM2,
                                       settings.PLU.FontSizeM3};
    for (std::size_t i = 0; i < 3; ++i) {
        QComboBox* list = fontList(nameFonts[i]);
        // Writes the chosen entry into the PLU name font of row i + 1 straight away. Ok does not
        // touch these three values.
        connect(list, &QComboBox::activated, this, [this, i](int entry) {
            catalogue::PLUSettings& plu = dm_.settings().PLU;
            (i == 0 ? plu.FontSizeM1 : i == 1 ? plu.FontSizeM2 : plu.FontSizeM3) = entry;
        });
        nameRowFonts_[i] = list;
        // text-ids: nameCaptions
        nameForm->addRow(texts_.text(nameCaptions[i].first, nameCaptions[i].second), list);
    }

    auto* restart = new QGroupBox(texts_.text(31, "Restart"), this);
    manualRestart_ = new QRadioButton(texts_.wide(33, "Manual"), restart);
    autoRestart_ = new QRadioButton(texts_.wide(34, "Auto"), restart);
    restartDelay_ = new QSpinBox(restart);
    restartDelay_->setRange(0, 9);
    // The delay is clamped to the spin box range before setValue, so an out-of-range stored delay
    // shows as 0 or 9.
    restartDelay_->setValue(std::clamp(labeller.RestartDelay, 0, 9));
    (labeller.Restart == 1 ? autoRestart_ : manualRestart_)->setChecked(true);
    // Set once by hand, because the toggled connection on the next line is made after setChecked
    // and so does not see the initial state.
    restartDelay_->setEnabled(autoRestart_->isChecked());
    // Keeps the delay editable only while Auto is checked. Restart is stored as 1 for Auto and 0
    // for Manual.
    connect(autoRestart_, &QRadioButton::toggled, restartDelay_, &QWidget::setEnabled);
    auto* restartLayout = new QHBoxLayout(restart);
    restartLayout->addWidget(manualRestart_);
    restartLayout->addWidget(autoRestart_);
    restartLayout->addWidget(new QLabel(texts_.text(32, "Delay"), restart));
    restartLayout->addWidget(restartDelay_);

    auto* ok = new QPushButton(texts_.text(19, "OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    // OK goes to Ok rather than accept, so the dialog closes only after validation and saving
    // succeed.
    connect(ok, &QPushButton::clicked, this, &TFMarkOpt::Ok);
    auto* close = new QPushButton(texts_.text(20, "Close"), this);
    close->setObjectName(QStringLiteral("close"));
    // Keeps Enter bound to the default OK button instead of Close when Close has focus.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(restart);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(rows);
    right->addWidget(nameRows);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Makes one labeller font list, owned by the dialog. The stored size is passed to entryOrFirst
// unchanged, as a zero-based entry, and the entry index is what the handlers write back.
QComboBox* TFMarkOpt::fontList(int stored) {
    auto* list = new QComboBox(this);
    list->addItems(labellerFontNames());
    list->setCurrentIndex(entryOrFirst(stored, labellerFontNames().size()));
    return list;
}

// Applies the chosen entry to every row in the same position of three, including the row that was
// clicked. For row 8, the start is (7 % 3) + 1 = 2, so rows 2, 5, 8, 11 and 14 are set. Each
// list's signals are blocked while its index is changed.
void TFMarkOpt::rowFontChosen(int row, int entry) {
    catalogue::INGRIDIENTSettings& fonts = dm_.settings().INGRIDIENT;
    for (int other = (row - 1) % 3 + 1; other <= 15; other += 3) {
        const QSignalBlocker blocker(rowFont(other));
        rowFont(other)->setCurrentIndex(entry);
        fonts.setMFontSize(other, entry);
    }
}

// If the ingredients length does not parse, a message is shown and nothing is stored. Otherwise
// every widget is copied into the Markirator settings before SaveMarkirator runs. If that save
// fails, the in-memory values are already changed and the window stays open.
void TFMarkOpt::Ok() {
    int length = 0;
    if (!parseWholeNumber(ingredientsLength_->text(), &length)) {
        langMessageBox(this, texts_.text(24, "Error saving parameters"), texts_.text(25, "Error"),
                       QMessageBox::Critical);
        return;
    }
    catalogue::Settings& settings = dm_.settings();
    catalogue::MarkiratorSettings& labeller = settings.Markirator;
    labeller.LFormat = labelFormat_->currentIndex() + 1;
    labeller.Distance = spacing_->value();
    labeller.ConvSpeed = beltSpeed_->currentIndex();
    labeller.LabelWidth = labelWidthCode(labelWidth_->currentIndex());
    labeller.IStringLength = length;
    labeller.AXSpeed = printSpeed_->currentIndex();
    labeller.m_iNameAlgorithm = clipName_->isChecked();
    labeller.TextCentered = centred_->isChecked();
    labeller.Restart = autoRestart_->isChecked() ? 1 : 0;
    labeller.RestartDelay = restartDelay_->value();
    // Zeroed on every save whatever it held before; this window has no control for it.
    labeller.INGRFontSize = 0;
    if (!settings.SaveMarkirator()) {
        langMessageBox(this, texts_.text(22, "Error saving parameters"), texts_.text(23, "Error"),
                       QMessageBox::Critical);
        return;
    }
    accept();
}

} // namespace zendra::ui

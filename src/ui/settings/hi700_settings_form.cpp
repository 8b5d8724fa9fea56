// The HI-700 settings window; see hi700_settings_form.h.
#include "ui/settings/hi700_settings_form.h"

#include "catalogue/tdm1.h"
#include "ui/settings/device_setting_lists.h"
#include "ui/widgets/ui_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zendra::ui {

// Texts come from the "markopt" section. The Markirator values fill the widgets only here; Ok
// reads them back from the widgets.
TFHiSetup::TFHiSetup(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("markopt")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(35, "Настройки маркиратора HI-700"));
    const catalogue::MarkiratorSettings& values = dm_.settings().Markirator;

    auto* pages = new QTabWidget(this);
    // Stored barcode codes become list positions through hi700BarcodeEntry. Ok turns the chosen
    // position back into a code with hi700BarcodeCode, so the two mappings must stay inverse.
    const std::array<int, 2> stored{values.Ean13Piece, values.Ean13Weight};
    // Indexed [page][level]: page 0 is piece goods, page 1 weighed goods. Level 0 is PLU, 1 the
    // first-level total and 2 the second-level total, the same order as captions and templateFile.
    const std::array<std::array<QString, 3>, 2> files{
        {{values.PiecePluLable, values.PieceTotal1Lable, values.PieceTotal2Lable},
         {values.WeightPluLable, values.WeightTotal1Lable, values.WeightTota21Lable}}};
    const std::array<QString, 2> titles{texts_.text(36, "Штучный товар"),
                                        texts_.text(37, "Весовой товар")};
    // Both pages are built the same way. Only the stored code, the three file names and the tab
    // title differ between them.
    for (std::size_t page = 0; page < 2; ++page) {
        auto* widget = new QWidget(pages);
        auto* list = new QComboBox(widget);
        for (int entry = 0; entry < kHi700BarcodeEntries; ++entry)
            list->addItem(hi700BarcodeName(entry));
        list->setCurrentIndex(hi700BarcodeEntry(stored[page]));
        // Kept so that barcode(page) and Ok can read the choice after the loop. The widgets belong
        // to their Qt parents.
        barcodes_[page] = list;
        auto* group = new QGroupBox(texts_.text(38, "Шаблоны этикеток"), widget);
        auto* groupForm = new QFormLayout(group);
        const std::array<QString, 3> captions{QStringLiteral("PLU:"),
                                              texts_.text(39, "Итог первого уровня:"),
                                              texts_.text(40, "Итог второго уровня:")};
        for (std::size_t level = 0; level < 3; ++level) {
            auto* field = new QLineEdit(files[page][level], group);
            // templates_ uses the same [page][level] indexing, which Ok relies on when it copies
            // the six names back.
            templates_[page][level] = field;
            groupForm->addRow(captions[level], field);
        }
        auto* form = new QFormLayout(widget);
        form->addRow(texts_.text(41, "Формат штрих-кода:"), list);
        form->addRow(group);
        pages->addTab(widget, titles[page]);
    }
    // fromPlu_ is a member, unlike the other plain widgets, because Ok reads its state.
    fromPlu_ = new QCheckBox(texts_.wide(42, "Шаблоны этикеток из PLU"), this);
    fromPlu_->setChecked(values.Hi700LabelFormatFromPLU);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    // OK goes through Ok, which closes the window only after the values have been saved.
    connect(ok, &QPushButton::clicked, this, &TFHiSetup::Ok);
    auto* back = new QPushButton(texts_.text(43, "Возврат"), this);
    back->setObjectName(QStringLiteral("back"));
    back->setAutoDefault(false);
    // Back rejects the window and leaves the settings as they were.
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(fromPlu_);
    layout->addLayout(buttons);
}

// Every field is copied into dm_'s Markirator settings before SaveValues is asked to write that
// key. Its name list covers each of the nine values assigned here, so a new field needs both an
// assignment and a name.
void TFHiSetup::Ok() {
    catalogue::Settings& settings = dm_.settings();
    catalogue::MarkiratorSettings& values = settings.Markirator;
    values.PiecePluLable = templateFile(0, 0)->text();
    values.PieceTotal1Lable = templateFile(0, 1)->text();
    values.PieceTotal2Lable = templateFile(0, 2)->text();
    values.WeightPluLable = templateFile(1, 0)->text();
    values.WeightTotal1Lable = templateFile(1, 1)->text();
    values.WeightTota21Lable = templateFile(1, 2)->text();
    values.Ean13Piece = hi700BarcodeCode(barcode(0)->currentIndex());
    values.Ean13Weight = hi700BarcodeCode(barcode(1)->currentIndex());
    values.Hi700LabelFormatFromPLU = fromPlu_->isChecked();
    if (!settings.SaveValues(
            QStringLiteral("Markirator"),
            {QStringLiteral("PiecePluLable"), QStringLiteral("WeightPluLable"),
             QStringLiteral("PieceTotal1Lable"), QStringLiteral("WeightTotal1Lable"),
             QStringLiteral("PieceTotal2Lable"), QStringLiteral("WeightTota21Lable"),
             QStringLiteral("Ean13Piece"), QStringLiteral("Ean13Weight"),
             QStringLiteral("Hi700LabelFormatFromPLU")})) {
        // Keep the window and what was typed: the values did not reach the file.
        langMessageBox(this, settings.lastFailure().text, texts_.text(44, "Error"),
                       QMessageBox::Critical);
        return;
    }
    // Reached only when SaveValues succeeded.
    accept();
}

} // namespace zendra::ui

// The Label formats page; see label_formats_page.h.
#include "ui/editor/label_formats_page.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zendra::ui {

// text-numbers deleteQuestions: options 466 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
LabelFormatsPage::LabelFormatsPage(catalogue::TDM1& dm, QWidget* parent)
    : RecordPage(dm, catalogue::referenceTables::labelFormats(),
                 {299, "Error saving label format", 373, "Error saving label format", 461, 466, 373,
                  "Error saving label format"},
                 parent) {
    number_ = new QLineEdit(this);
    number_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("labelFormatName"));
    name_->setMaxLength(255);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("labelFormatPath"));
    // Read-only, so the path changes only through browse.
    path_->setReadOnly(true);
    auto* browseButton = new QPushButton(texts_.text(110, "Browse..."), this);
    browseButton->setObjectName(QStringLiteral("browse"));
    // Not auto-default, so Enter in a field does not press this button.
    browseButton->setAutoDefault(false);
    connect(browseButton, &QPushButton::clicked, this, &LabelFormatsPage::browse);
    auto* bind = new QPushButton(texts_.text(111, "Bind to scales"), this);
    bind->setObjectName(QStringLiteral("bind"));
    bind->setAutoDefault(false);
    connect(bind, &QPushButton::clicked, this, &LabelFormatsPage::bindToScales);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path_);
    pathRow->addWidget(browseButton);
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(112, "Format N"), number_);
    layout->addRow(texts_.text(113, "Format name"), name_);
    layout->addRow(texts_.text(114, "Format files"), pathRow);
    layout->addRow(QString(), bind);
}

void LabelFormatsPage::browse() {
    LabelFormatDirectoryDialog dialog(dm_.texts(), this, picker_);
    // A cancelled dialog leaves the path unchanged.
    if (const auto directory = dialog.exec(path_->text()))
        path_->setText(*directory);
}

void LabelFormatsPage::bindToScales() {
    // With no current format there is nothing to bind.
    if (!currentKey().isValid())
        return;
    TFSelWaag dialog(dm_, catalogue::BindingKind::LabelFormat, currentKey().toInt(), name_->text(),
                     this);
    dialog.exec();
}

void LabelFormatsPage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString() : QString());
    name_->setText(row ? row->values.value(0).toString() : QString());
    // The path is cleared for every row shown. An existing format's Save therefore needs a fresh
    // browse, because checkedValues refuses an empty path.
    path_->clear();
}

std::optional<QVariantList> LabelFormatsPage::checkedValues(bool adding) {
    // The path is checked before the name. Add and Save use different message numbers for the same
    // check.
    if (path_->text().isEmpty()) {
        adding ? error(295, "Label format not selected") : error(369, "Label format not selected");
        return std::nullopt;
    }
    if (name_->text().trimmed().isEmpty()) {
        adding ? error(297, "Label format name is empty")
               : error(371, "Label format name is empty");
        return std::nullopt;
    }
    return QVariantList{name_->text()};
}

QVariant LabelFormatsPage::nextKey() {
    const int number = dm_.operations().numbering.NextLabelFormatNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

void LabelFormatsPage::add() {
    if (!checkedValues(true))
        return;
    const int next = nextKey().toInt();
    // A next key of 0 means no number was available, so nothing is inserted. Otherwise the call
    // gets one less than the key; for example, a key of 5 passes 4.
    const std::optional<int> id =
        next == 0
            ? std::nullopt
            : dm_.operations().labelFormats.AddLabelFormat(next - 1, path_->text(), name_->text());
    if (!id) {
        error(299, "Error saving label format");
        return;
    }
    langMessageBox(this, texts_.text(301, "Label format saved succesfully"),
                   texts_.text(302, "Information!"), QMessageBox::Information);
    // Shows the format by the id the insert returned.
    showObject(*id);
}

bool LabelFormatsPage::save() {
    if (!checkedValues(false))
        return false;
    // The field checks come first, so an empty path is reported before a missing record.
    if (!currentKey().isValid()) {
        error(461, "No records to edit");
        return false;
    }
    const int id = currentKey().toInt();
    if (!dm_.operations().labelFormats.UpdateLabelFormat(id, path_->text(), name_->text())) {
        error(373, "Error saving label format");
        // Reloads the row even on failure; this also clears the path field.
        showObject(id);
        return false;
    }
    langMessageBox(this, texts_.text(375, "Label format saved succesfully"),
                   texts_.text(376, "Information"), QMessageBox::Information);
    showObject(id);
    return true;
}

bool LabelFormatsPage::deleteRow(const QVariant& key) {
    // Deletes through the deletion operations rather than the base page's row delete.
    return dm_.operations().deletion.DeleteLabelFormat(key.toInt());
}

} // namespace zendra::ui

// The Logotype page; see logotype_page.h.
#include "ui/editor/logotype_page.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace zendra::ui {

// text-numbers deleteQuestions: options 402 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
LogotypePage::LogotypePage(catalogue::TDM1& dm, QWidget* parent)
    : BitmapRecordPage(dm, catalogue::referenceTables::logotypes(),
                       {288, "Error working with \"logotype\" table", 366,
                        "Error working with \"logotype\" table", 461, 402, 404,
                        "Error working with \"logotype\" table"},
                       parent, QStringLiteral("logoFile"), QSize(256, 128)) {
    // The file row, preview and bind button come from BitmapRecordPage; here they are only placed
    // in the form.
    number_ = new QLineEdit(this);
    number_->setReadOnly(true);
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(115, "Logo N"), number_);
    layout->addRow(texts_.text(116, "File"), fileRow());
    layout->addRow(texts_.text(117, "Image"), preview_);
    layout->addRow(QString(), bind_);
}

void LogotypePage::bindToScales() {
    if (!currentKey().isValid())
        return;
    TFSelWaag dialog(dm_, catalogue::BindingKind::Logotype, currentKey().toInt(),
                     texts_.text(115, "Logo N") + QLatin1Char(' ') + currentKey().toString(), this);
    dialog.exec();
}

void LogotypePage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString() : QString());
    // The file field is cleared for every row, so Save needs a newly chosen file.
    file_->clear();
    // The preview is built from the stored bytes at index 0; a null row shows empty bytes.
    showImage(row ? row->values.value(0).toByteArray() : QByteArray());
}

void LogotypePage::add() {
    // An empty file field opens the file chooser first. If it is still empty afterwards, the
    // chooser was cancelled and nothing is added.
    if (file_->text().isEmpty())
        browse();
    if (file_->text().isEmpty())
        return;
    catalogue::BitmapCheck check = catalogue::BitmapCheck::Ok;
    const std::optional<int> id = dm_.operations().media.AddLogotype(file_->text(), &check);
    // When the file is unreadable, the read error has already been shown with the file's name, so
    // no second message is given.
    if (check == catalogue::BitmapCheck::Unreadable)
        return; // the read error was reported with the file's name
    if (check != catalogue::BitmapCheck::Ok) {
        error(286, "Invalid logo file format");
        return;
    }
    if (!id) {
        error(288, "Error working with \"logotype\" table");
        return;
    }
    showObject(*id);
}

std::optional<QVariantList> LogotypePage::checkedValues(bool) {
    if (file_->text().isEmpty()) {
        error(362, "Logotype file is not selected");
        return std::nullopt;
    }
    // CheckLogoFile fills content with the file's bytes, and those bytes become the stored value.
    QByteArray content;
    const catalogue::BitmapCheck check =
        dm_.operations().media.CheckLogoFile(file_->text(), &content);
    if (check == catalogue::BitmapCheck::Unreadable)
        return std::nullopt;
    if (check != catalogue::BitmapCheck::Ok) {
        error(364, "Invalid logotype file format");
        return std::nullopt;
    }
    return QVariantList{content};
}

QVariant LogotypePage::nextKey() {
    const int number = dm_.operations().numbering.NextLogotypeNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

bool LogotypePage::deleteRow(const QVariant& key) {
    // A binding left behind would send a logo that no longer exists.
    return RecordPage::deleteRow(key) &&
           dm_.operations().deletion.PurgeBindings(key.toInt(), catalogue::BindingKind::Logotype);
}

} // namespace zendra::ui

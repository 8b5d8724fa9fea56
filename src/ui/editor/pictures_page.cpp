// The Pictures page; see pictures_page.h.
#include "ui/editor/pictures_page.h"

#include "catalogue/tdm1.h"
#include "ui/devices/binding_dialog.h"
#include "ui/widgets/stored_value_fields.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zendra::ui {

namespace {
// Longest picture name: it caps typing in the name field and is also passed to showStoredText when
// a stored name is shown.
constexpr int kNameLength = 128;
}

// text-numbers deleteQuestions: options 434 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
PicturesPage::PicturesPage(catalogue::TDM1& dm, QWidget* parent)
    : BitmapRecordPage(dm, catalogue::referenceTables::pictures(),
                       {424, "Error working with \"picture\" table", 432,
                        "Error working with \"Picture\" table", 461, 434, 436,
                        "Error working with \"Picture\" table"},
                       parent, QStringLiteral("pictureFile"), QSize(128, 264)) {
    // The number is the record key and is only displayed here; a new number comes from the
    // numbering operation in add().
    number_ = new QLineEdit(this);
    number_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("pictureName"));
    name_->setMaxLength(kNameLength);
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(118, "Picture N"), number_);
    layout->addRow(texts_.text(119, "Picture name"), name_);
    layout->addRow(texts_.text(116, "File"), fileRow());
    layout->addRow(texts_.text(117, "Image"), preview_);
    layout->addRow(QString(), bind_);
}

// Does nothing until a record is shown, because the binding dialog is keyed by the picture number;
// the dialog runs modally and the page is not reread after it closes.
void PicturesPage::bindToScales() {
    if (!currentKey().isValid())
        return;
    TFSelWaag dialog(dm_, catalogue::BindingKind::Picture, currentKey().toInt(), name_->text(),
                     this);
    dialog.exec();
}

// A null row empties every field. The file path is cleared on each move, so a file chosen while
// one record was shown is not kept once another record is shown.
void PicturesPage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString() : QString());
    showStoredText(name_, row ? row->values.value(0).toString() : QString(), kNameLength);
    file_->clear();
    showImage(row ? row->values.value(1).toByteArray() : QByteArray());
}

// A file is asked for only when none is typed, and leaving the dialog empty ends Add quietly. The
// number is drawn before storing so the default name can carry it: number 7 gives the translated
// word followed by " №7". A number of 0 skips the store and is reported like a failed store.
void PicturesPage::add() {
    if (file_->text().isEmpty())
        browse();
    if (file_->text().isEmpty())
        return;
    const catalogue::BitmapCheck check = dm_.operations().media.CheckPictureFile(file_->text());
    if (check == catalogue::BitmapCheck::Unreadable)
        return; // the read error was reported with the file's name
    if (check != catalogue::BitmapCheck::Ok) {
        error(422, "Invalid picture file format");
        return;
    }
    const int number = dm_.operations().numbering.NextPictureNumber();
    const QString name = texts_.text(426, "Picture") + QStringLiteral(" №%1").arg(number);
    const std::optional<int> added =
        number == 0 ? std::nullopt : dm_.operations().media.AddPicture(file_->text(), name);
    if (!added) {
        error(424, "Error working with \"picture\" table");
        return;
    }
    showObject(*added);
}

// Used by Save. The file is checked and read in one call, so the bytes returned are the ones that
// passed the check. The list holds the name first and the image second, the order showRow reads
// them in.
std::optional<QVariantList> PicturesPage::checkedValues(bool) {
    if (file_->text().isEmpty()) {
        error(428, "Logotype file is not selected");
        return std::nullopt;
    }
    QByteArray content;
    const catalogue::BitmapCheck check =
        dm_.operations().media.CheckPictureFile(file_->text(), &content);
    if (check == catalogue::BitmapCheck::Unreadable)
        return std::nullopt;
    if (check != catalogue::BitmapCheck::Ok) {
        error(430, "Invalid logotype file format");
        return std::nullopt;
    }
    return QVariantList{name_->text(), content};
}

QVariant PicturesPage::nextKey() {
    return QVariant(); // Add stores through the picture operation
}

// The references go first; if removing them fails, && stops before the base class delete, so the
// row itself stays.
bool PicturesPage::deleteRow(const QVariant& key) {
    // Bindings and sequence steps that show the picture go with it.
    return dm_.operations().deletion.DeletePictureReferences(key.toInt()) &&
           RecordPage::deleteRow(key);
}

} // namespace zendra::ui

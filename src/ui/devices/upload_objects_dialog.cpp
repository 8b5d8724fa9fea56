// The upload object kinds dialog; see upload_objects_dialog.h.
#include "ui/devices/upload_objects_dialog.h"

#include "catalogue/tdm1.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {
namespace {

// One upload switch: its key, which is also its box's object name, its text number and default
// text, and a pointer to its bool member in UPLDFilesSettings.
struct Switch {
    const char* key;
    int number;
    const char* text;
    bool catalogue::UPLDFilesSettings::*value;
};
using S = catalogue::UPLDFilesSettings;
// text-table kSwitches: sendfile
const Switch kSwitches[] = {
    {"SHP", 5, "Shop name", &S::SHP},
    {"DEP", 6, "Departments", &S::DEP},
    {"MGR", 7, "Main groups", &S::MGR},
    {"COM", 8, "PLU", &S::COM},
    {"KBRD", 9, "Keyboard layouts", &S::KBRD},
    {"OPR", 10, "Scale operators", &S::OPR},
    {"PRN", 11, "Labels", &S::PRN},
    {"LOG", 12, "Logotypes", &S::LOG},
    {"ING", 13, "Ingredients", &S::ING},
    {"SMG", 14, "Spec. messages", &S::SMG},
    {"SCROLLMSG", 15, "Scrollmesages", &S::SCROLLMSG},
    {"PICT", 16, "Pictures", &S::PICT},
    {"PSCROLL", 17, "Picture scrollings", &S::PSCROLL},
    {"SYNC", 23, "Синхр. времени", &S::SYNC},
};

} // namespace

TFSendFile::TFSendFile(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("sendfile")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Upload objects"));

    auto* group = new QGroupBox(texts_.text(4, "Upload object types"), this);
    auto* grid = new QGridLayout(group);
    int index = 0;
    // Boxes are placed in columns of seven. Entries 0 to 6 fill column 0 and entries 7 to 13 fill
    // column 1, so the fourteen switches make two full columns.
    for (const Switch& entry : kSwitches) {
        // text-ids: kSwitches
        auto* box = new QCheckBox(texts_.wide(entry.number, entry.text), group);
        box->setObjectName(QString::fromLatin1(entry.key));
        grid->addWidget(box, index % 7, index / 7);
        // boxes_ follows kSwitches in the same order, and showEvent and Save rely on that by
        // matching the two by index.
        boxes_ << box;
        ++index;
    }

    auto* save = new QPushButton(texts_.text(18, "Save"), this);
    save->setObjectName(QStringLiteral("save"));
    auto* cancel = new QPushButton(texts_.text(19, "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(save, &QPushButton::clicked, this, &TFSendFile::Save);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

// Returns nullptr for a key that no box has.
QCheckBox* TFSendFile::box(const QString& key) const {
    for (QCheckBox* box : boxes_) {
        if (box->objectName() == key)
            return box;
    }
    return nullptr;
}

void TFSendFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every show reloads the boxes from the settings, so changes that were cancelled are gone the
    // next time the dialog opens.
    const catalogue::UPLDFilesSettings& switches = dm_.settings().UPLDFiles;
    for (int i = 0; i < boxes_.size(); ++i)
        boxes_.at(i)->setChecked(switches.*kSwitches[i].value);
}

void TFSendFile::Save() {
    catalogue::UPLDFilesSettings& switches = dm_.settings().UPLDFiles;
    for (int i = 0; i < boxes_.size(); ++i)
        switches.*kSwitches[i].value = boxes_.at(i)->isChecked();
    if (!dm_.settings().SaveUPLDFiles())
        langMessageBox(this, texts_.text(21, "Error saving upload objects"),
                       texts_.text(22, "Error"), QMessageBox::Critical);
    // The dialog accepts even after a failed save; the in-memory switches already hold the new
    // values.
    accept();
}

} // namespace zendra::ui

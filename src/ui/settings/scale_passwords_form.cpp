// The scale passwords window; see scale_passwords_form.h.
#include "ui/settings/scale_passwords_form.h"

#include "catalogue/tdm1.h"
#include "ui/settings/settings_dialog_support.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

// The upload callback is kept as given and may be empty. In that case the upload button does
// nothing.
TFParols::TFParols(catalogue::TDM1& dm, std::function<void()> requestPasswordUpload,
                   QWidget* parent)
    : QDialog(parent), dm_(dm), requestPasswordUpload_(std::move(requestPasswordUpload)),
      texts_(dm.texts(), QStringLiteral("parols")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Scale passwords"));

    // PSWD1..PSWD8 in order; laid out in two columns X S, Z P, U R, D M.
    // text-table captions: parols
    const std::array<std::pair<int, const char*>, 8> captions{{{4, "X mode password"},
                                                               {8, "S mode password"},
                                                               {5, "Z mode password"},
                                                               {9, "P mode password"},
                                                               {6, "U mode password"},
                                                               {10, "R mode password"},
                                                               {7, "D mode password"},
                                                               {11, "M mode password"}}};
    auto* modes = new QGroupBox(texts_.text(19, "Modes"), this);
    auto* grid = new QGridLayout(modes);
    // Field i is password PSWD i + 1. It sits on grid row i / 2, with its label in column (i % 2)
    // * 2. For example, i = 3 (P mode) lands on row 1, with the label in column 2 and the field in
    // column 3.
    for (int i = 0; i < 8; ++i) {
        auto* field = new QLineEdit(modes);
        field->setObjectName(QStringLiteral("PSWD%1").arg(i + 1));
        acceptDigitsOnly(field, 6);
        // Passwords are stored as numbers, so one typed as 007 is stored and shown again as 7.
        field->setText(QString::number(dm_.settings().PSWD.password(i + 1)));
        auto* label = new QLabel(
            // text-ids: captions
            texts_.text(captions[std::size_t(i)].first, captions[std::size_t(i)].second), modes);
        // Makes the label's mnemonic move focus to its field.
        label->setBuddy(field);
        const int row = i / 2;
        const int column = (i % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(field, row, column + 1);
        fields_[std::size_t(i)] = field;
    }

    auto* buttons = new QHBoxLayout;
    // text-lookup addButton: parols
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        buttons->addWidget(button);
    };
    addButton("save", 12, "Save", &TFParols::Save);
    addButton("upload", 13, "Upload to scales", &TFParols::UploadToScales);
    // Close only rejects the dialog. Values typed since the last Save are not stored.
    addButton("close", 14, "Close", [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modes);
    layout->addLayout(buttons);
}

// Parses the fields from 1 to 8 and sets each password in memory as it goes. A field that does not
// parse shows a message and ends the loop, with the earlier fields already set. SavePSWD runs in
// either case.
void TFParols::Save() {
    catalogue::Settings& settings = dm_.settings();
    for (int n = 1; n <= 8; ++n) {
        int value = 0;
        if (!parseWholeNumber(field(n)->text(), &value)) {
            langMessageBox(
                this,
                texts_.text(16, "Invalid password(s). Password length must be less or equal to 6"),
                texts_.text(17, "Error"), QMessageBox::Critical);
            break;
        }
        settings.PSWD.setPassword(n, value);
    }
    // Only a failed write is reported; a successful Save shows no notice.
    if (!settings.SavePSWD())
        showSettingsWriteFailure(this, settings, dm_.texts());
}

// Hands the upload to the caller's callback. An empty callback is skipped.
void TFParols::UploadToScales() {
    if (requestPasswordUpload_)
        requestPasswordUpload_();
}

} // namespace zendra::ui

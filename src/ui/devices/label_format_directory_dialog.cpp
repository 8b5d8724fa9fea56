// The label format directory chooser; see label_format_directory_dialog.h.
#include "ui/devices/label_format_directory_dialog.h"

#include "catalogue/operations/label_format_files.h"

#include <QDir>
#include <QFileDialog>

namespace zendra::ui {

// With no picker given, the chooser falls back to Qt's directory dialog; a caller such as a test
// can pass its own picker in its place.
LabelFormatDirectoryDialog::LabelFormatDirectoryDialog(
    const localisation::TLanguageConvertor& language, QWidget* parent, Picker picker)
    : texts_(language, QStringLiteral("selecfil")), parent_(parent), picker_(std::move(picker)) {
    if (!picker_) {
        picker_ = [](QWidget* owner, const QString& caption, const QString& start) {
            return QFileDialog::getExistingDirectory(owner, caption, start);
        };
    }
}

std::optional<QString> LabelFormatDirectoryDialog::exec(const QString& startDirectory) {
    QString start = startDirectory;
    // Repeats until the user cancels (the picker returns an empty text) or picks a directory that
    // isLabelFormatDirectory accepts; each refused directory becomes the start directory of the
    // next round.
    for (;;) {
        const QString chosen = picker_(parent_, texts_.text(3, "Select label format"), start);
        if (chosen.isEmpty())
            return std::nullopt;
        if (catalogue::isLabelFormatDirectory(chosen)) {
            // Turns the path into a single form with one trailing separator: on Windows
            // "C:/formats/" is cleaned to "C:/formats", made "C:\formats" and then gets its "\"
            // back.
            QString directory = QDir::toNativeSeparators(QDir::cleanPath(chosen));
            if (!directory.endsWith(QDir::separator()))
                directory += QDir::separator();
            return directory;
        }
        langMessageBox(parent_, texts_.text(8, "No label format files found in this directory"),
                       texts_.text(9, "Error"), QMessageBox::Warning);
        start = chosen;
    }
}

} // namespace zendra::ui

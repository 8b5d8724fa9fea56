// The BMP file chooser; see bmp_file_dialog.h.
#include "ui/devices/bmp_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace zendra::ui {

BmpFileDialog::BmpFileDialog(const localisation::TLanguageConvertor& language, QWidget* parent,
                             Picker picker)
    : texts_(language, QStringLiteral("bmpfiles")), parent_(parent), picker_(std::move(picker)) {
    // Without an injected picker, Qt's static open-file dialog is used.
    if (!picker_) {
        picker_ = [](QWidget* owner, const QString& caption, const QString& start,
                     const QString& filter) {
            return QFileDialog::getOpenFileName(owner, caption, start, filter);
        };
    }
}

QString BmpFileDialog::filter() const {
    // The language file keeps the "caption|mask" form; the caption carries the mask.
    const QString text = texts_.text(4, "Graphics (*.bmp)|*.bmp");
    // Only the part before '|' is used, e.g. "Graphics (*.bmp)|*.bmp" gives "Graphics (*.bmp)",
    // kept as it is, while a caption "Images" without the mask becomes "Images (*.bmp)".
    const QString caption = text.section(QLatin1Char('|'), 0, 0).trimmed();
    return caption.contains(QLatin1String("*.bmp"), Qt::CaseInsensitive)
               ? caption
               : caption + QStringLiteral(" (*.bmp)");
}

QString BmpFileDialog::exec(const QString& startDirectory) {
    const QString chosen =
        picker_(parent_, texts_.text(3, "Select label format"), startDirectory, filter());
    // A cancelled chooser returns empty text, passed on as a null QString; any other path is made
    // absolute.
    return chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
}

} // namespace zendra::ui

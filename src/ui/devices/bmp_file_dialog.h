// The BMP file chooser of the logotype and picture pages: Qt's file dialog
// showing "*.bmp" files.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QString>
#include <functional>

class QWidget;

namespace zendra::ui {

class BmpFileDialog {
public:
    // Shows the chooser (caption, start directory, filter) and returns the file
    // or an empty text. Tests replace it.
    using Picker = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    BmpFileDialog(const localisation::TLanguageConvertor& language, QWidget* parent = nullptr,
                  Picker picker = {});

    // The full path of the chosen file, or an empty text.
    QString exec(const QString& startDirectory = {});
    // The filter as the chooser takes it ("Graphics (*.bmp)").
    QString filter() const;

private:
    UiTexts texts_;
    QWidget* parent_;
    Picker picker_;
};

} // namespace zendra::ui

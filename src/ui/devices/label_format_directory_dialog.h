// The label format directory chooser: Qt's directory dialog, accepting only a
// directory that holds both label format files (F34.dat and F38.dat). A refused
// directory gets a warning and the chooser opens again there.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace zendra::ui {

class LabelFormatDirectoryDialog {
public:
    // Shows the chooser (caption, start directory) and returns the directory or
    // an empty text when cancelled. Tests replace it.
    using Picker = std::function<QString(QWidget*, const QString&, const QString&)>;

    LabelFormatDirectoryDialog(const localisation::TLanguageConvertor& language,
                               QWidget* parent = nullptr, Picker picker = {});

    // The chosen directory with a trailing separator, or nothing when cancelled.
    std::optional<QString> exec(const QString& startDirectory = {});

private:
    UiTexts texts_;
    QWidget* parent_;
    Picker picker_;
};

} // namespace zendra::ui

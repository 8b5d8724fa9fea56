// TFKeyType: the keyboard layout of each scale. The device list chooses the
// scale, the panel shows its keys, the grid offers PLUs (or scale functions)
// to put on a key. Every click on a key is written at once: an assigned key
// becomes free, a free key takes the grid's current line.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/operations/keyboard_layouts.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class KeyboardPanel;

class TFKeyType : public QDialog {
    Q_OBJECT
public:
    explicit TFKeyType(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // Opens the window modally unless there are no scales or the first has no
    // layout (each after its warning).
    static int open(catalogue::TDM1& dm, QWidget* parent = nullptr);
    // Fills the device list and shows the first scale; false (after the
    // warning) when the window should not be shown.
    bool prepare();

    QComboBox* devices() const { return devices_; }
    KeyboardPanel* keyboard() const { return keyboard_; }
    QComboBox* kind() const { return kind_; }
    QTableWidget* choices() const { return choices_; }
    QLineEdit* searchField() const { return searchField_; }
    QCheckBox* operatorKey() const { return operatorKey_; }
    const std::optional<catalogue::KeyboardLayoutRow>& layout() const { return layout_; }

    void ChooseDevice(int index);
    void KeyClicked(int key);
    void Search();
    void OperatorKeyPressed(bool checked);
    void FillChoices();

private:
    bool functionsChosen() const;
    void placeWindow();

    catalogue::TDM1& dm_;
    UiTexts texts_;
    QList<int> deviceNumbers_;
    std::optional<catalogue::KeyboardLayoutRow> layout_;
    QComboBox* devices_ = nullptr;
    KeyboardPanel* keyboard_ = nullptr;
    QComboBox* kind_ = nullptr;
    QTableWidget* choices_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QCheckBox* operatorKey_ = nullptr;
    QWidget* keyboardArea_ = nullptr;
};

} // namespace zendra::ui

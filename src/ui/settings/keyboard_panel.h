// The keyboard of one scale drawn as buttons (so Tab and Space reach every
// key): each key shows its number in a small framed box and, when assigned, what
// it holds. Clicking a key is reported; what it means is the window's business.
//
// Threads: GUI thread only.
#pragma once
#include "ui/settings/keyboard_arrangement.h"
#include "ui/widgets/ui_texts.h"

#include <QAbstractButton>
#include <QList>
#include <array>

namespace zendra::ui {

// What a key shows for its stored value: nothing when empty, "f" and the
// function number for a function key ("err" for a value that cannot be one),
// else the PLU number as the device sees it.
QString keyCaption(int value, bool groupToDvc);

class KeyButton : public QAbstractButton {
    Q_OBJECT
public:
    KeyButton(int key, QWidget* parent);
    int key() const { return key_; }
    // The shown content; an empty caption marks the key unassigned.
    void setContent(const QString& caption, const QString& hint);
    QString caption() const { return caption_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int key_;
    QString caption_;
};

class KeyboardPanel : public QWidget {
    Q_OBJECT
public:
    KeyboardPanel(const localisation::TLanguageConvertor& language, QWidget* parent = nullptr);

    // Drops the old keys and lays out the keyboard of the type with its values.
    void build(int deviceType, const std::array<int, 120>& values, bool groupToDvc);
    void setValue(int key, int value);
    int value(int key) const;

    int keyCount() const { return int(buttons_.size()); }
    KeyButton* key(int number) const; // nullptr when the keyboard has no such key
    const QList<KeyButton*>& keys() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void keyClicked(int key);

private:
    void showValue(KeyButton* button);

    UiTexts texts_;
    int deviceType_ = -1;
    bool groupToDvc_ = false;
    std::array<int, 120> values_{};
    QList<KeyButton*> buttons_;
    QList<QWidget*> marks_;
    QSize extent_;
};

} // namespace zendra::ui

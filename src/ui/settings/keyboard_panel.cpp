// The scale keyboard panel; see keyboard_panel.h.
#include "ui/settings/keyboard_panel.h"

#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/schema.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace zendra::ui {
namespace {

// A unit includes the spacing: a button is 58 - 4 = 54 pixels square, which leaves a 4-pixel gap
// to its neighbour.
constexpr int kUnit = 58;      // a normal key with its spacing, pixels
// Used instead of kUnit when the device type is 5.
constexpr int kSmallUnit = 44; // the smaller keys of type 5
constexpr int kSpacing = 4;

} // namespace

// Example: 0 gives an empty caption, -1 gives "err", kFunctionKeyBase gives "err" (function 0),
// and kFunctionKeyBase + 3 gives "f3". Any other value is a PLU number, converted for the device
// display.
QString keyCaption(int value, bool groupToDvc) {
    if (value == 0)
        return {};
    if (value < 0)
        return QStringLiteral("err");
    if (value >= catalogue::kFunctionKeyBase) {
        if (value == catalogue::kFunctionKeyBase)
            return QStringLiteral("err");
        return QStringLiteral("f%1").arg(value - catalogue::kFunctionKeyBase);
    }
    return QString::number(catalogue::deviceVisiblePluNumber(value, groupToDvc));
}

KeyButton::KeyButton(int key, QWidget* parent) : QAbstractButton(parent), key_(key) {
    // StrongFocus lets both Tab and a click give a key focus. The accessible name carries the key
    // number for screen readers.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::number(key));
}

void KeyButton::setContent(const QString& caption, const QString& hint) {
    caption_ = caption;
    // The tooltip also serves as the "assigned" flag that paintEvent tests.
    setToolTip(hint);
    setAccessibleDescription(caption);
    update();
}

QSize KeyButton::sizeHint() const {
    return {kUnit - kSpacing, kUnit - kSpacing};
}

void KeyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    // The test uses the hint, not the caption. Fixed keys and the named free keys have a caption
    // but an empty hint, so they are painted grey.
    const bool assigned = !toolTip().isEmpty();
    QColor fill = assigned ? palette().color(QPalette::ToolTipBase) : QColor(0xC0, 0xC0, 0xC0);
    if (isDown())
        fill = fill.darker(120);
    painter.fillRect(frame, fill);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText) : QColor(0x80, 0x80, 0x80));
    painter.drawRect(frame);

    QFont small = font();
    // The key number uses a font three quarters of the normal size, never below 6 points.
    small.setPointSizeF(std::max(6.0, font().pointSizeF() * 0.75));
    painter.setFont(small);
    const QString number = QString::number(key_);
    const QFontMetrics metrics(small);
    const QRect box(2, 2, metrics.horizontalAdvance(number) + 4, metrics.height());
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter, number);

    if (!caption_.isEmpty()) {
        // Long captions ("Subtotal" on a small key) shrink rather than wrap.
        QFont text = font();
        const QRect bottom = frame.adjusted(2, box.bottom() + 1, -2, -2);
        // The font shrinks in half-point steps until the caption fits the width, stopping at 5
        // points.
        while (text.pointSizeF() > 5.0 &&
               QFontMetrics(text).horizontalAdvance(caption_) > bottom.width())
            text.setPointSizeF(text.pointSizeF() - 0.5);
        painter.setFont(text);
        painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignBottom, caption_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = frame.adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

KeyboardPanel::KeyboardPanel(const localisation::TLanguageConvertor& language, QWidget* parent)
    : QWidget(parent), texts_(language, QStringLiteral("keytype")) {}

// Old buttons and marks are deleted before the new type is laid out. values_ keeps a copy of all
// 120 values, whether or not the type has that many keys.
void KeyboardPanel::build(int deviceType, const std::array<int, 120>& values, bool groupToDvc) {
    qDeleteAll(buttons_);
    buttons_.clear();
    qDeleteAll(marks_);
    marks_.clear();
    deviceType_ = deviceType;
    values_ = values;
    groupToDvc_ = groupToDvc;

    const KeyboardArrangement arrangement = keyboardArrangement(deviceType);
    const bool small = deviceType == 5;
    const int unit = small ? kSmallUnit : kUnit;
    for (const KeyPlace& place : arrangement.keys) {
        auto* button = new KeyButton(place.key, this);
        button->setObjectName(QStringLiteral("key%1").arg(place.key));
        // Key units times the unit give pixels. Example: a normal key at (2, 1) is placed at (116,
        // 58) and is 54 x 54.
        button->setGeometry(int(place.at.x() * unit), int(place.at.y() * unit), unit - kSpacing,
                            unit - kSpacing);
        // Fixed keys are disabled and never connected, so they never report a click, and setValue
        // does not repaint them.
        if (place.fixed) {
            button->setEnabled(false);
            button->setContent(place.fixedText == 1 ? texts_.text(19, "Subtotal")
                                                    : texts_.text(20, "Total"),
                               QString());
        } else {
            connect(button, &QAbstractButton::clicked, this,
                    [this, key = place.key] { Q_EMIT keyClicked(key); });
            showValue(button);
        }
        button->show();
        buttons_.append(button);
    }
    for (const BlockMark& mark : arrangement.marks) {
        auto* label = new QLabel(mark.text, this);
        label->move(int(mark.at.x() * unit), int(mark.at.y() * unit));
        label->show();
        marks_.append(label);
    }
    // The extent is the arrangement size in pixels, e.g. 8 x 4 units make 464 x 232.
    extent_ = QSize(int(arrangement.size.x() * unit), int(arrangement.size.y() * unit));
    updateGeometry();
    // The panel scrolls in its area at its own size: a smaller keyboard after a
    // larger one must not keep the larger size (and with it scroll bars).
    setMinimumSize(extent_);
    resize(extent_);
    update();
}

// Numbers outside 1..120 are ignored. A number inside that range is stored even when the type has
// no such key.
void KeyboardPanel::setValue(int key, int value) {
    if (key < 1 || key > int(values_.size()))
        return;
    values_[std::size_t(key - 1)] = value;
    if (KeyButton* button = this->key(key); button && button->isEnabled())
        showValue(button);
}

// A key outside the range reads as free (0).
int KeyboardPanel::value(int key) const {
    return key >= 1 && key <= int(values_.size()) ? values_[std::size_t(key - 1)] : 0;
}

// Linear search over the buttons, since key numbers need not match list positions.
KeyButton* KeyboardPanel::key(int number) const {
    for (KeyButton* button : buttons_) {
        if (button->key() == number)
            return button;
    }
    return nullptr;
}

// An empty hint leaves a key painted as free, even when it has a caption. The hint shows the raw
// stored value, while the caption shows keyCaption's form.
void KeyboardPanel::showValue(KeyButton* button) {
    const int stored = value(button->key());
    if (stored == 0) {
        // The total keys of the self-service keyboard are named when free.
        QString caption;
        if (deviceType_ == 6 && button->key() == 55)
            caption = texts_.text(12, "Subtotal");
        else if (deviceType_ == 6 && button->key() == 56)
            caption = texts_.text(13, "Total");
        button->setContent(caption, QString());
        return;
    }
    const QString hint =
        deviceType_ == 5 ? texts_.text(17, "Articul : ") : texts_.text(10, "Articul : ");
    // The language file keeps no trailing blank, so the separator is added here.
    button->setContent(keyCaption(stored, groupToDvc_),
                       hint.trimmed() + QLatin1Char(' ') + QString::number(stored));
}

// TFKeyType reads this size to set the minimum of the scroll area.
QSize KeyboardPanel::sizeHint() const {
    return extent_;
}

} // namespace zendra::ui

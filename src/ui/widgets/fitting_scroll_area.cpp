// A scroll area that fits its content's width; see fitting_scroll_area.h.
#include "ui/widgets/fitting_scroll_area.h"

#include <QScrollBar>
#include <QStyle>

namespace zendra::ui {

namespace {

int scrollBarWidth(const QScrollArea& area) {
    // This is the style's scroll bar thickness, used as the room the vertical bar needs.
    return area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
}

} // namespace

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // widgetResizable lets the content stretch to the area's width. With the horizontal bar always
    // off, the width has to come from the size hints below.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize FittingScrollArea::sizeHint() const {
    if (!widget())
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // The frame is counted on both sides and is 0 with NoFrame. For example, content of 300×800
    // with a 16-pixel bar asks for 316×800.
    return widget()->sizeHint() + QSize(frame + scrollBarWidth(*this), frame);
}

QSize FittingScrollArea::minimumSizeHint() const {
    if (!widget())
        return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    // The height is five text lines, so a layout may shrink the area and let it scroll vertically.
    return {widget()->minimumSizeHint().width() + frame + scrollBarWidth(*this),
            5 * fontMetrics().height()};
}

} // namespace zendra::ui

// FittingScrollArea: a scroll area that asks for room for all of its content
// (up to what the screen gives) and never scrolls sideways: its width is the
// content's smallest width. For pages taller than a small screen.
//
// Threads: GUI thread only.
#pragma once
#include <QScrollArea>

namespace zendra::ui {

class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    // The content's size hint with the vertical scroll bar beside it
    // (QScrollArea caps its own at a few dozen lines of text).
    QSize sizeHint() const override;
    // As wide as the content's smallest width, a few lines high.
    QSize minimumSizeHint() const override;
};

} // namespace zendra::ui

/*
 * Wraps QScrollArea with a frame; a custom scroller replaces Qt's vertical scroll bar.
 */
#include "ui/UIScrollView.h"

#include "ui/TWScroller.h"

UIScrollView::UIScrollView(const QRectF &frame, QWidget *parent)
    : UIFramed<QScrollArea>(parent)
{
    setFrame(frame);
}

void UIScrollView::setVerticalScroller(TWScroller *scroller)
{
    setVerticalScrollBar(scroller);
}

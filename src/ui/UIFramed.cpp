/*
 * Places Qt widgets from frames given in bottom-left coordinates: each UIFrameable keeps a frame
 * in its parent's coordinates, and place turns it into widget geometry, mirroring vertically
 * unless the parent is a flipped UIFrameable. setFrame and addSubview call place, and a change of
 * a frame's height places its framed children again, since their mirrored positions depend on that
 * height.
 */
#include "ui/UIFramed.h"

#include <QWidget>

namespace {

// Edges are rounded, not origin and size, so touching rectangles share pixel edges: left 0.4 and
// right 10.6 give left 0 and width 11.
QRect pixelRect(const QRectF &rect)
{
    const QPoint topLeft(qRound(rect.left()), qRound(rect.top()));
    const QPoint bottomRight(qRound(rect.right()), qRound(rect.bottom()));
    return {topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())};
}

// Mirrors a rectangle from bottom-left to top-left coordinates in a parent of this height.
QRectF mirrored(const QRectF &rect, qreal height)
{
    // E.g. y 10 and height 20 in a parent 100 high give top 70.
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

const UIFrameable *framed(const QWidget *widget)
{
    return dynamic_cast<const UIFrameable *>(widget);
}

bool isFlippedParent(const QWidget *parent)
{
    const UIFrameable *view = framed(parent);
    return view && view->isFlipped();
}

} // namespace

void UIFrameable::setFrame(const QRectF &frame)
{
    const bool heightChanged = m_frame.height() != frame.height();
    m_frame = frame;
    place();
    // Subviews keep their distance from the bottom edge.
    if (heightChanged)
        placeSubviews();
}

void UIFrameable::addSubview(QWidget *view)
{
    view->setParent(&m_widget);
    // Only framed views are placed; a plain widget keeps its own geometry.
    if (auto *subview = dynamic_cast<UIFrameable *>(view))
        subview->place();
    view->show();
}

QWidget *UIFrameable::superview() const
{
    return m_widget.parentWidget();
}

void UIFrameable::placeSubviews()
{
    for (QObject *child : m_widget.children()) {
        if (auto *subview = dynamic_cast<UIFrameable *>(child))
            subview->place();
    }
}

qreal UIFrameable::parentHeight() const
{
    const QWidget *parent = m_widget.parentWidget();
    if (!parent)
        return 0.0;
    const UIFrameable *view = framed(parent);
    // A framed parent's frame height is used, not its widget's, which overflow margins may have
    // made taller.
    return view ? view->frame().height() : parent->height();
}

void UIFrameable::place()
{
    const QWidget *parent = m_widget.parentWidget();
    // Without a parent the frame mirrors against height 0, and only the size is applied below.
    const QRectF inParent = isFlippedParent(parent) ? m_frame : mirrored(m_frame, parentHeight());
    const QMarginsF margins = overflow();
    const QRect geometry = pixelRect(inParent.marginsAdded(margins));
    // The offset of the frame from the rounded, enlarged widget: frame left 10.3 with 2 of
    // overflow gives widget left 8 and offset 2.3.
    m_boundsOrigin = inParent.topLeft() - QPointF(geometry.topLeft());
    if (parent)
        m_widget.setGeometry(geometry);
    else
        m_widget.resize(geometry.size());
}

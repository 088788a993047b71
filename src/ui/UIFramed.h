#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QWidget;

// Frames of the view classes are given in the parent's coordinates with the origin at the
// bottom left and y growing upwards (unless the parent is flipped, as keys are). This class is
// the one place where such a frame becomes Qt's top-left geometry.
class UIFrameable {
public:
    UIFrameable(const UIFrameable &) = delete;
    UIFrameable &operator=(const UIFrameable &) = delete;
    virtual ~UIFrameable() = default;

    virtual void setFrame(const QRectF &frame);
    QRectF frame() const { return m_frame; }
    QRectF bounds() const { return {QPointF(), m_frame.size()}; }

    // A flipped view gives its subviews top-left frames.
    virtual bool isFlipped() const { return false; }

    // Makes the view a subview of this one and places it by its frame.
    void addSubview(QWidget *view);
    QWidget *superview() const;

protected:
    explicit UIFrameable(QWidget &widget)
        : m_widget(widget)
    {
    }

    // Room around the frame for drawing that spills over its edges, as the desktop toolkit
    // allows; the geometry grows by it while the frame and bounds stay as set.
    virtual QMarginsF overflow() const { return {}; }
    void updateOverflow() { place(); }

    // Where the frame's top-left corner lies inside the widget.
    QPointF boundsOrigin() const { return m_boundsOrigin; }

private:
    void placeSubviews();
    void place();
    qreal parentHeight() const;

    QWidget &m_widget;
    QRectF m_frame;
    QPointF m_boundsOrigin;
};

// A Qt widget class with a frame, e.g. UIFramed<QPushButton>.
template<class Base> class UIFramed : public Base, public UIFrameable {
public:
    explicit UIFramed(QWidget *parent = nullptr)
        : Base(parent)
        , UIFrameable(static_cast<QWidget &>(*this))
    {
    }

    void setNeedsDisplay() { this->update(); }
};

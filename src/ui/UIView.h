#pragma once

#include "ui/UIFramed.h"

#include <QColor>
#include <QWidget>

class QPainter;

// The painter of the drawing in progress (inside drawRect), or null outside drawing.
QPainter *twapp_current_context();

// A plain view: an optional background colour and a drawRect hook that draws in the view's own
// coordinates (origin at the frame's top-left corner; Qt's y grows downwards).
class UIView : public UIFramed<QWidget> {
    Q_OBJECT

public:
    explicit UIView(const QRectF &frame = {}, QWidget *parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &colour);

    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }

    // Animation blocks are accepted and ignored: changes made inside them take effect at once.
    static void beginAnimations(const QString &, void *) { }
    static void setAnimationDuration(double) { }
    static void setAnimationDelegate(QObject *) { }
    static void commitAnimations() { }

protected:
    // Fills the bounds with the background colour, copying it rather than blending it.
    virtual void drawRect(const QRectF &dirty);

    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    bool m_clipsToBounds = false;
};

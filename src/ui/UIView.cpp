/*
 * Runs each paint through drawRect with a painter shifted to the frame's top-left corner. That
 * painter is published globally for the length of the call, so drawRect overrides and helpers
 * reach it through twapp_current_context.
 */
#include "ui/UIView.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

QPainter *currentPainter = nullptr;

// Publishes the painter for the length of one drawRect call.
class CurrentContextScope {
public:
    explicit CurrentContextScope(QPainter &painter)
        : m_previous(currentPainter)
    {
        currentPainter = &painter;
    }
    // The destructor restores the previous painter rather than null, so when a paint nested inside
    // another drawRect ends, the outer painter is handed back.
    ~CurrentContextScope() { currentPainter = m_previous; }
    CurrentContextScope(const CurrentContextScope &) = delete;
    CurrentContextScope &operator=(const CurrentContextScope &) = delete;

private:
    QPainter *m_previous;
};

} // namespace

QPainter *twapp_current_context()
{
    return currentPainter;
}

UIView::UIView(const QRectF &frame, QWidget *parent)
    : UIFramed<QWidget>(parent)
{
    setFrame(frame);
}

void UIView::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    update();
}

void UIView::drawRect(const QRectF &)
{
    // An invalid or fully transparent colour draws nothing at all.
    if (!m_backgroundColor.isValid() || m_backgroundColor.alpha() == 0)
        return;
    QPainter *painter = twapp_current_context();
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillRect(bounds(), m_backgroundColor);
    painter->restore();
}

void UIView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The translation lets drawRect work in bounds coordinates even when overflow margins move the
    // frame's corner away from the widget's origin.
    painter.translate(boundsOrigin());
    const CurrentContextScope scope(painter);
    // The dirty rect is shifted by the same offset, so it lies in the same coordinates as
    // bounds().
    drawRect(QRectF(event->rect()).translated(-boundsOrigin()));
}

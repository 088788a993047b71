/*
 * Draws a vertical scroll bar as a translucent white rounded knob and nothing else, asking the
 * style only where the knob goes.
 */
#include "ui/TWScroller.h"

#include <QPainter>
#include <QStyleOptionSlider>

namespace {

// A light knob, as on a dark background.
const QColor knobColour(255, 255, 255, 128);

} // namespace

TWScroller::TWScroller(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    // Cleared so what lies behind is painted first and shows around the knob.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TWScroller::paintEvent(QPaintEvent *)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob
        = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // An empty rectangle means the style shows no knob, and then nothing is drawn.
    if (knob.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(knobColour);
    // Half the width gives fully round ends on a narrow knob.
    const qreal radius = knob.width() * 0.5;
    painter.drawRoundedRect(QRectF(knob).adjusted(1.0, 1.0, -1.0, -1.0), radius, radius);
}

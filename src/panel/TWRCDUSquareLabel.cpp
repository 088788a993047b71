/*
 * Draws the label as UILabel does, then a one-point white antialiased outline inset 5.25 points
 * from each edge.
 */
#include "panel/TWRCDUSquareLabel.h"

#include <QPainter>

namespace {

constexpr double inset = 5.25;

} // namespace

void TWRCDUSquareLabel::drawRect(const QRectF &dirty)
{
    UILabel::drawRect(dirty);
    QPainter *painter = twapp_current_context();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 1.0));
    painter->setBrush(Qt::NoBrush);
    // A 40-point-wide label gets an outline 29.5 points wide, drawn over the label's text and
    // background.
    painter->drawRect(bounds().adjusted(inset, inset, -inset, -inset));
}

/*
 * Paints the link mark over whatever lies beneath the view. It lays a translucent black veil
 * across the whole view, then draws a black box centred in it, outlined in orange and holding the
 * mark's text in bold.
 */
#include "panel/TWRCDULinkMark.h"

#include "panel/TWAPPColour.h"
#include "ui/TWFonts.h"

#include <QPainter>

namespace {

// Dark enough to set the mark apart, light enough to read the page below.
constexpr int veilAlpha = 150;
constexpr int fontSize = 26;
constexpr QSizeF boxSize(170.0, 44.0);
constexpr qreal boxLine = 2.0;

} // namespace

TWRCDULinkMark::TWRCDULinkMark(const QRectF &frame, QWidget *parent)
    : UIView(frame, parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setBackgroundColor(Qt::transparent);
}

void TWRCDULinkMark::drawRect(const QRectF &dirty)
{
    UIView::drawRect(dirty);
    QPainter *painter = twapp_current_context();
    const QRectF area = bounds();
    // The veil is filled before the box, so the box lands on top of it and stays fully opaque
    // black.
    painter->fillRect(area, QColor(0, 0, 0, veilAlpha));
    QRectF box(QPointF(), boxSize);
    box.moveCenter(area.center());
    painter->fillRect(box, Qt::black);
    painter->setPen(QPen(TWAPPColour::orangeColour(), boxLine));
    painter->drawRect(box);
    painter->setFont(twapp_font(QStringLiteral("SourceCodePro-Bold"), fontSize));
    painter->drawText(box, Qt::AlignCenter, QString::fromLatin1(text));
}

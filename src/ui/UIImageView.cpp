/*
 * Draws a pixmap scaled over the view's bounds. The view starts at the image's own size and lets
 * mouse events pass through to what lies beneath it.
 */
#include "ui/UIImageView.h"

#include <QPainter>

UIImageView::UIImageView(const QPixmap &image, QWidget *parent)
    : UIView(QRectF(QPointF(), image.deviceIndependentSize()), parent)
    , m_image(image)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UIImageView::setImage(const QPixmap &image)
{
    m_image = image;
    update();
}

void UIImageView::drawRect(const QRectF &dirty)
{
    UIView::drawRect(dirty);
    QPainter *painter = twapp_current_context();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole source rect maps onto the bounds, so an image whose size differs from the view's
    // is stretched without keeping its aspect ratio.
    painter->drawPixmap(bounds(), m_image, m_image.rect());
}

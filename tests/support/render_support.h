#pragma once

#include <QImage>
#include <QRect>

class QWidget;

// The widget drawn alone into a transparent image of its size, at a pixel density.
QImage renderWidget(QWidget &widget, qreal pixelRatio = 1.0);

// The smallest rectangle holding every pixel with some ink (alpha above 0); empty when none.
QRect inkBounds(const QImage &image, const QRect &area);
inline QRect inkBounds(const QImage &image)
{
    return inkBounds(image, image.rect());
}

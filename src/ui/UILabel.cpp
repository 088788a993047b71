/*
 * Draws a label's text in a band as tall as the font's bounding height and reports how far that
 * band spills past the bounds. The frame machinery then grows the widget's geometry by that
 * amount. Setters that change the band re-place the widget, and the others only ask for a repaint.
 */
#include "ui/UILabel.h"

#include "ui/TWFonts.h"

#include <QGuiApplication>
#include <QPainter>

namespace {

// The desktop's system font size, in points of the window.
constexpr int systemFontSize = 13;

QFont systemFont()
{
    QFont font = QGuiApplication::font();
    // A pixel size rather than a point size, so the font is 13 window units high whatever the
    // screen's DPI.
    font.setPixelSize(systemFontSize);
    return font;
}

} // namespace

UILabel::UILabel(const QRectF &frame, QWidget *parent)
    : UIView(frame, parent)
{
    setBackgroundColor(Qt::transparent);
    setFont(systemFont());
}

void UILabel::setText(const QString &text)
{
    m_text = text;
    update();
}

void UILabel::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void UILabel::setTextColor(const QColor &colour)
{
    m_textColor = colour;
    update();
}

void UILabel::setFont(const QFont &font)
{
    m_font = font;
    // Cached here because textRect, and through it overflow and drawRect, read it on each call.
    m_fontBoundingHeight = twapp_font_bounding_height(font);
    // A different font changes the band's height and so the margins overflow() returns, which the
    // re-placing applies to the geometry.
    updateOverflow();
}

void UILabel::setClipsText(bool clips)
{
    m_clipsText = clips;
    updateOverflow();
}

QRectF UILabel::textRect() const
{
    const QSizeF size = bounds().size();
    // Centred on the font's bounding box, then raised by 4 points.
    const qreal top = (size.height() - m_fontBoundingHeight) * 0.5 - 4.0;
    // For example, with bounds 20 high and a bounding height of 16, top is (20 − 16) × 0.5 − 4 =
    // −2, so the band spans −2 to 14.
    return {0.0, top, size.width(), m_fontBoundingHeight};
}

QMarginsF UILabel::overflow() const
{
    if (m_clipsText)
        return {};
    const QRectF text = textRect();
    // Only the vertical margins can be non-zero. In the example above, the top of −2 gives 2
    // above, and a band ending at 14 inside a height of 20 gives 0 below.
    return {0.0, qMax(0.0, -text.top()), 0.0, qMax(0.0, text.bottom() - bounds().height())};
}

void UILabel::drawRect(const QRectF &dirty)
{
    UIView::drawRect(dirty);
    QPainter *painter = twapp_current_context();
    painter->setFont(m_font);
    painter->setPen(m_textColor);
    // AlignTop is forced because the band already fixes the vertical position; word wrap breaks
    // long text at the band's width.
    painter->drawText(textRect(), int(m_alignment | Qt::AlignTop) | Qt::TextWordWrap, m_text);
}

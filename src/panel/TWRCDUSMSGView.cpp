/*
 * Keeps up to seven message bytes and paints them in yellow bold, one character per line from top
 * to bottom; setting the message already held causes no repaint.
 */
#include "panel/TWRCDUSMSGView.h"

#include "core/TWMacRoman.h"
#include "panel/TWAPPColour.h"
#include "ui/TWFonts.h"

#include <QPainter>

#include <cstring>

namespace {

constexpr int fontSize = 11;
constexpr double textX = 2.25;
constexpr double firstBaseline = 21.0;
constexpr double lineStep = 10.5;

} // namespace

TWRCDUSMSGView::TWRCDUSMSGView(const QRectF &frame, QWidget *parent)
    : UIView(frame, parent)
{
}

void TWRCDUSMSGView::setMessage(const char *message)
{
    // strnlen stops at capacity + 1, so an eight-byte or longer string is rejected without reading
    // all of it.
    if (!message || strnlen(message, capacity + 1) > capacity)
        return;
    if (std::strcmp(message, m_message.data()) == 0)
        return;
    m_message.fill(0);
    std::strncpy(m_message.data(), message, capacity);
    update();
}

void TWRCDUSMSGView::drawRect(const QRectF &dirty)
{
    UIView::drawRect(dirty);
    if (m_message[0] == 0)
        return;
    QPainter *painter = twapp_current_context();
    painter->setFont(twapp_font(QStringLiteral("SourceCodePro-Bold"), fontSize));
    painter->setPen(TWAPPColour::yellowColour());
    for (int index = 0; index < capacity && m_message[index] != 0; ++index) {
        // Each byte sits 10.5 units below the previous one, so the seventh byte's baseline is 21 +
        // 6 × 10.5 = 84.
        const QPointF baseline(textX, firstBaseline + index * lineStep);
        painter->drawText(
            baseline, QString(twapp_mac_roman_char(static_cast<unsigned char>(m_message[index]))));
    }
}

#pragma once

#include "panel/TWRCDUSpriteCache.h"
#include "panel/twmp_fmc_screen.h"

#include <QRawFont>

#include <array>
#include <optional>

class QPainter;
class QSizeF;

// Draws the screen cells one glyph each in "SourceCodePro-Light". Each glyph is rasterised
// once per size, colour and pixel density into a small image and then only copied, which is
// several times faster than laying the glyph out and filling it again at every redraw. The
// images are kept in a cache bounded by bytes, so cells cycling through every size, colour and
// character cost time, never unbounded memory. Through a painter that scales, the glyphs are
// drawn from the font at the size shown instead.
class TWRCDUScreenPainter {
public:
    // Draws rows x cols cells over an area of this size, normalising cells as it goes: a size
    // code of 0 becomes 26 and 0xB0 (the ISO 8859-1 degree sign) becomes 0xA1, Mac OS Roman's.
    void draw(QPainter &painter, twmp_fmc_screen_s &screen, int rows, int cols, const QSizeF &size);

    const TWRCDUSpriteCache &spriteCache() const { return m_sprites; }

private:
    // Size codes are bytes: floor(255 x 0.75) = 191 is the largest pixel size.
    static constexpr int pixelSizes = 192;

    const TWRCDUSprite &spriteOf(int pixelSize, uint32_t colour, unsigned char byte);
    TWRCDUSprite makeSprite(int pixelSize, uint32_t colour, unsigned char byte);
    // One glyph laid out and filled where it is drawn, for a painter that scales.
    void drawGlyph(QPainter &painter, int pixelSize, uint32_t colour, char chr, const QPointF &pen);
    const QRawFont &fontOfSize(int pixelSize);
    quint32 glyphOf(unsigned char byte);

    std::array<std::optional<QRawFont>, pixelSizes> m_fonts;
    std::optional<std::array<quint32, 256>> m_glyphs;
    TWRCDUSpriteCache m_sprites;
    qreal m_pixelRatio = 0.0;
};

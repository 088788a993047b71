#include "panel/TWRCDUScreenPainter.h"

#include "core/TWMacRoman.h"
#include "panel/TWRCDUCellColour.h"
#include "ui/TWFonts.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {

constexpr uint8_t normalSizeCode = 26;
constexpr double pointsPerSizeCode = 0.75;
// The baseline lies this far above the bottom of the cell's row band.
constexpr double baselineLift = 5.0;
// Room around a glyph's outline for antialiasing, in device pixels. On a denser screen the
// hinting for the logical size moves ink further out: up to 3 pixels at twice the density.
int spriteMargin(qreal pixelRatio)
{
    return pixelRatio > 1.0 ? 3 : 1;
}

// Whether the painter draws larger, smaller or stretched than the device's own pixel ratio
// (a view that scales its content); its full transform holds any scale of the views around.
bool isScaling(const QPainter &painter)
{
    const QTransform transform = painter.deviceTransform();
    const qreal ratio = painter.device()->devicePixelRatio();
    constexpr qreal tolerance = 1e-6;
    return std::abs(transform.m11() - ratio) > tolerance
        || std::abs(transform.m22() - ratio) > tolerance || transform.m12() != 0.0
        || transform.m21() != 0.0;
}

int pixelSizeOf(uint8_t sizeCode)
{
    return static_cast<int>(std::floor(sizeCode * pointsPerSizeCode));
}

} // namespace

const QRawFont &TWRCDUScreenPainter::fontOfSize(int pixelSize)
{
    std::optional<QRawFont> &font = m_fonts[static_cast<std::size_t>(pixelSize)];
    if (!font)
        font = QRawFont::fromFont(twapp_font(QStringLiteral("SourceCodePro-Light"), pixelSize));
    return *font;
}

quint32 TWRCDUScreenPainter::glyphOf(unsigned char byte)
{
    if (!m_glyphs) {
        // Glyph numbers do not depend on the size.
        const QRawFont &font = fontOfSize(pixelSizeOf(normalSizeCode));
        m_glyphs.emplace();
        for (std::size_t index = 0; index < m_glyphs->size(); ++index) {
            const QChar unicode = twapp_mac_roman_char(static_cast<unsigned char>(index));
            int count = 1;
            if (!font.glyphIndexesForChars(&unicode, 1, &(*m_glyphs)[index], &count))
                (*m_glyphs)[index] = 0;
        }
    }
    return (*m_glyphs)[byte];
}

TWRCDUSprite TWRCDUScreenPainter::makeSprite(int pixelSize, uint32_t colour, unsigned char byte)
{
    const QRawFont &font = fontOfSize(pixelSize);
    const quint32 glyph = glyphOf(byte);
    const QRectF outline = font.boundingRect(glyph);
    if (outline.isEmpty())
        return {};
    const int margin = spriteMargin(m_pixelRatio);
    const QRect devicePixels
        = QRectF(outline.topLeft() * m_pixelRatio, outline.size() * m_pixelRatio)
              .toAlignedRect()
              .adjusted(-margin, -margin, margin, margin);
    TWRCDUSprite sprite {QImage(devicePixels.size(), QImage::Format_ARGB32_Premultiplied),
        QPointF(devicePixels.topLeft()) / m_pixelRatio};
    sprite.image.setDevicePixelRatio(m_pixelRatio);
    sprite.image.fill(Qt::transparent);

    QPainter painter(&sprite.image);
    painter.setPen(twrcdu_cell_colour(colour));
    const QPointF pen = -sprite.offset;
    QGlyphRun run;
    run.setRawFont(font);
    run.setRawData(&glyph, &pen, 1);
    painter.drawGlyphRun(QPointF(), run);
    return sprite;
}

void TWRCDUScreenPainter::drawGlyph(
    QPainter &painter, int pixelSize, uint32_t colour, char chr, const QPointF &pen)
{
    const quint32 glyph = glyphOf(static_cast<unsigned char>(chr));
    const QPointF origin;
    QGlyphRun run;
    run.setRawFont(fontOfSize(pixelSize));
    run.setRawData(&glyph, &origin, 1);
    painter.setPen(twrcdu_cell_colour(colour));
    painter.drawGlyphRun(pen, run);
}

const TWRCDUSprite &TWRCDUScreenPainter::spriteOf(
    int pixelSize, uint32_t colour, unsigned char byte)
{
    const uint64_t key = uint64_t(pixelSize) << 40 | uint64_t(colour) << 8 | byte;
    if (const TWRCDUSprite *sprite = m_sprites.find(key))
        return *sprite;
    return m_sprites.insert(key, makeSprite(pixelSize, colour, byte));
}

void TWRCDUScreenPainter::draw(
    QPainter &painter, twmp_fmc_screen_s &screen, int rows, int cols, const QSizeF &size)
{
    if (rows < 1)
        return;
    const qreal pixelRatio = painter.device()->devicePixelRatio();
    if (pixelRatio != m_pixelRatio) {
        m_sprites.clear();
        m_pixelRatio = pixelRatio;
    }
    // Drawn larger or stretched (a scaled window), copied sprites would be stretched bitmaps:
    // the glyphs are then laid out at the size they are shown at instead.
    const bool scaled = isScaling(painter);
    const double cellWidth = size.width() / cols;
    const double cellHeight = size.height() / rows;

    for (int row = 0; row < rows; ++row) {
        const double baseline = (row + 1) * cellHeight - baselineLift;
        for (int col = 0; col < cols; ++col) {
            twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
            if (cell.fsize == 0)
                cell.fsize = normalSizeCode;
            if (static_cast<unsigned char>(cell.chr) == 0xB0)
                cell.chr = static_cast<char>(0xA1);
            // A blank has no ink.
            if (cell.chr == ' ' || cell.chr == 0)
                continue;
            const int pixelSize = pixelSizeOf(cell.fsize);
            if (scaled) {
                drawGlyph(
                    painter, pixelSize, cell.colour, cell.chr, QPointF(col * cellWidth, baseline));
                continue;
            }
            const TWRCDUSprite &sprite
                = spriteOf(pixelSize, cell.colour, static_cast<unsigned char>(cell.chr));
            if (!sprite.image.isNull())
                painter.drawImage(QPointF(col * cellWidth, baseline) + sprite.offset, sprite.image);
        }
    }
}

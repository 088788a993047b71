#include "TWRCDUScreenPainter.h"

#include "TWFonts.h"
#include "TWMacRoman.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr uint8_t normalSizeCode = 26;
constexpr double pointsPerSizeCode = 0.75;
// The baseline lies this far above the bottom of the cell's row band.
constexpr double baselineLift = 5.0;

int pixelSizeOf(uint8_t sizeCode)
{
    return static_cast<int>(std::floor(sizeCode * pointsPerSizeCode));
}

QColor colourOf(uint32_t packed)
{
    return {int(packed >> 24), int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF),
            int(packed & 0xFF)};
}

} // namespace

const QRawFont &TWRCDUScreenPainter::fontOfSize(int pixelSize)
{
    std::optional<QRawFont> &font = m_fonts[static_cast<std::size_t>(pixelSize)];
    if (!font)
        font = QRawFont::fromFont(twapp_font(QStringLiteral("SourceCodePro-Light"), pixelSize));
    return *font;
}

quint32 TWRCDUScreenPainter::glyphOf(char chr)
{
    if (!m_glyphs) {
        // Glyph numbers do not depend on the size.
        const QRawFont &font = fontOfSize(pixelSizeOf(normalSizeCode));
        m_glyphs.emplace();
        for (std::size_t byte = 0; byte < m_glyphs->size(); ++byte) {
            const QChar unicode = twapp_mac_roman_char(static_cast<unsigned char>(byte));
            int count = 1;
            if (!font.glyphIndexesForChars(&unicode, 1, &(*m_glyphs)[byte], &count))
                (*m_glyphs)[byte] = 0;
        }
    }
    return (*m_glyphs)[static_cast<unsigned char>(chr)];
}

void TWRCDUScreenPainter::flush(QPainter &painter, const QRawFont &font)
{
    if (m_runLength == 0)
        return;
    m_run.setRawFont(font);
    m_run.setRawData(m_runGlyphs.data(), m_runPositions.data(), m_runLength);
    painter.drawGlyphRun(QPointF(), m_run);
    m_runLength = 0;
}

void TWRCDUScreenPainter::draw(QPainter &painter, twmp_fmc_screen_s &screen, int rows, int cols,
                               const QSizeF &size)
{
    if (rows < 1)
        return;
    const double cellWidth = size.width() / cols;
    const double cellHeight = size.height() / rows;

    int pixelSize = pixelSizeOf(normalSizeCode);
    const QRawFont *font = &fontOfSize(pixelSize);
    uint32_t colour = 0xFFFFFFFF;
    painter.setPen(colourOf(colour));
    m_runLength = 0;

    for (int row = 0; row < rows; ++row) {
        const double baseline = (row + 1) * cellHeight - baselineLift;
        for (int col = 0; col < cols; ++col) {
            twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
            if (cell.fsize == 0)
                cell.fsize = normalSizeCode;
            if (static_cast<unsigned char>(cell.chr) == 0xB0)
                cell.chr = static_cast<char>(0xA1);
            // A blank has no ink, so it changes nothing on the painter.
            if (cell.chr == ' ' || cell.chr == 0)
                continue;
            const int cellPixelSize = pixelSizeOf(cell.fsize);
            if (cellPixelSize != pixelSize) {
                flush(painter, *font);
                pixelSize = cellPixelSize;
                font = &fontOfSize(pixelSize);
            }
            if (cell.colour != colour) {
                flush(painter, *font);
                colour = cell.colour;
                painter.setPen(colourOf(colour));
            }
            m_runGlyphs[static_cast<std::size_t>(m_runLength)] = glyphOf(cell.chr);
            m_runPositions[static_cast<std::size_t>(m_runLength)] = QPointF(col * cellWidth, baseline);
            ++m_runLength;
        }
    }
    flush(painter, *font);
}

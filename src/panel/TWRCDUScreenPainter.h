#pragma once

#include "twmp_fmc_screen.h"

#include <QGlyphRun>
#include <QPointF>
#include <QRawFont>

#include <array>
#include <optional>

class QPainter;
class QSizeF;

// Draws the screen cells one glyph each in "SourceCodePro-Light". Font and colour go to the
// painter only when they change; consecutive glyphs of one font and colour go out as one run.
// Glyph numbers are looked up once per byte and fonts made once per size.
class TWRCDUScreenPainter
{
public:
    // Draws rows x cols cells over an area of this size, normalising cells as it goes: a size
    // code of 0 becomes 26 and 0xB0 (the ISO 8859-1 degree sign) becomes 0xA1, Mac OS Roman's.
    void draw(QPainter &painter, twmp_fmc_screen_s &screen, int rows, int cols, const QSizeF &size);

private:
    static constexpr int maxCells = twmp_fmc_screen_max_rows * twmp_fmc_screen_max_cols;
    // Size codes are bytes: floor(255 x 0.75) = 191 is the largest pixel size.
    static constexpr int pixelSizes = 192;

    const QRawFont &fontOfSize(int pixelSize);
    quint32 glyphOf(char chr);
    void flush(QPainter &painter, const QRawFont &font);

    std::array<std::optional<QRawFont>, pixelSizes> m_fonts;
    std::optional<std::array<quint32, 256>> m_glyphs;
    std::array<quint32, maxCells> m_runGlyphs{};
    std::array<QPointF, maxCells> m_runPositions;
    int m_runLength = 0;
    QGlyphRun m_run;
};

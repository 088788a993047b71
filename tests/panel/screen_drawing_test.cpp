/*
 * Renders the FMC screen, the annunciator light view, the framed label and the screen painter, and
 * reads the pixels back to check what each draws. The parameterised screen tests set cells through
 * TWRCDUScreen and render at one and two device pixels per point. They then compare each cell's
 * strongest inked pixel with the colour twrcdu_cell_colour gives for the stored colour word. Other
 * tests compare whole renders to show that one stored code draws exactly as another does. The
 * sprite-cache tests count bytes to check eviction by least recent use under a byte bound.
 */
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUCellColour.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUScreenPainter.h"
#include "panel/TWRCDUSpriteCache.h"
#include "panel/TWRCDUSquareLabel.h"
#include "render_support.h"
#include "ui/TWFonts.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The strongest pixel of an area, un-premultiplied.
QColor strongestInk(const QImage &image, const QRect &area)
{
    // Starts fully transparent, so any pixel with alpha replaces it; an area with no ink returns
    // alpha 0, which the blank-cell check relies on.
    QColor strongest(0, 0, 0, 0);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y).toRgb();
            // Strictly greater: among equally opaque pixels the first one in row-major order is
            // kept.
            if (pixel.alpha() > strongest.alpha())
                strongest = pixel;
        }
    }
    return strongest;
}

// A 14 x 24 screen of 321 x 294 points, as the panels have, drawn at a pixel density.
class ScreenDrawingTest : public ::testing::TestWithParam<qreal> {
protected:
    // Clearing after narrowing gives each of the 24 columns in use a white blank, the state the
    // blank-cell checks compare against.
    ScreenDrawingTest()
    {
        screen.setNumberOfCols(24);
        screen.clearScreen();
    }

    // In device pixels.
    QRect cellRect(int row, int col) const
    {
        // At density 2 a cell is 321/24*2 = 26.75 pixels wide and 294/14*2 = 42 high, so column 1
        // spans 26.75 to 53.5, and toAlignedRect widens it to whole pixels 26 through 53.
        const double width = 321.0 / 24 * GetParam();
        const double height = 294.0 / 14 * GetParam();
        return QRectF(col * width, row * height, width, height).toAlignedRect();
    }

    // These 321 x 294 points are what cellRect divides by 24 and 14; changing one requires
    // changing the other.
    TWRCDUScreen screen {QRectF(0, 0, 321, 294)};
};

} // namespace

TEST_P(ScreenDrawingTest, InkLiesExactlyInTheCellsWithCharactersInTheirColours)
{
    // Four colours cycle across the columns, with row 5 offset by one, so each cell in row 5
    // differs in colour from the cell above it in row 0.
    const uint32_t colours[] = {0xFFFFFFFF, 0x00FF00FF, 0xFF00FFFF, 0x66CCFFFF};
    screen.setLeftLine(0, "ROUTE 1/2");
    screen.setRightLine(5, "KJFK");
    screen.setLeftLine(13, "<INDEX  ");
    screen.setCharacter('g', 9, 12);
    for (int col = 0; col < 24; ++col) {
        screen.setFontColour(colours[col % 4], 0, uint8_t(col));
        screen.setFontColour(colours[(col + 1) % 4], 5, uint8_t(col));
    }
    // Row 5 drawn at size 20 checks that a smaller size still puts its ink inside its own cell.
    screen.setLineFontSize(5, 20);

    const QImage image = renderWidget(screen, GetParam());
    for (int row = 0; row < 14; ++row) {
        for (int col = 0; col < 24; ++col) {
            const twmp_fmc_screen_c_s &cell = screen.screen().matrix[row][col];
            // Neighbouring cells share their boundary pixels; look inside.
            const int edge = qCeil(GetParam());
            const QRect inside = cellRect(row, col).adjusted(edge, edge, -edge, -edge);
            const QColor ink = strongestInk(image, inside);
            // Every cell not written holds the blank from clearScreen, so it must show no ink at
            // all.
            if (cell.chr == ' ') {
                EXPECT_EQ(ink.alpha(), 0) << row << "," << col;
                continue;
            }
            const QColor expected = twrcdu_cell_colour(cell.colour);
            // Above half opacity means a glyph stroke was found, not just an antialiased fringe;
            // its colour must then be within 3 of the expected value in each channel.
            EXPECT_GT(ink.alpha(), 128) << row << "," << col;
            EXPECT_NEAR(ink.red(), expected.red(), 3) << row << "," << col;
            EXPECT_NEAR(ink.green(), expected.green(), 3) << row << "," << col;
            EXPECT_NEAR(ink.blue(), expected.blue(), 3) << row << "," << col;
        }
    }
}

TEST_P(ScreenDrawingTest, TheIsoDegreeSignDrawsAsTheMacRomanOneAndIsStoredAsIt)
{
    // The 0xA1 render is the reference; 0xB0 is then written to the same cell.
    screen.setCharacter(char(0xA1), 2, 3);
    const QImage macRoman = renderWidget(screen, GetParam());
    screen.setCharacter(char(0xB0), 2, 3);
    const QImage iso = renderWidget(screen, GetParam());
    EXPECT_EQ(uint8_t(screen.characterAt(2, 3)), 0xA1);
    // Non-empty ink rules out both renders being blank, which would make the equality below pass
    // trivially.
    EXPECT_FALSE(inkBounds(iso).isEmpty());
    EXPECT_EQ(iso, macRoman);

    // 0xB0 itself would be the infinity sign.
    screen.setCharacter(char(0xB0), 2, 3);
    EXPECT_EQ(screen.textAtRow(2).value().at(3), QChar(0x221E));
}

TEST_P(ScreenDrawingTest, SizeCodeZeroDrawsAsTheNormalSizeAndIsStoredAsIt)
{
    screen.setLeftLine(4, "FL350");
    const QImage normal = renderWidget(screen, GetParam());
    screen.setLineFontSize(4, 0);
    // A whole-image comparison, so any difference in glyph size or position between code 0 and the
    // default fails it.
    EXPECT_EQ(renderWidget(screen, GetParam()), normal);
    EXPECT_EQ(screen.screen().matrix[4][0].fsize, 26);
}

TEST_P(ScreenDrawingTest, SmallSizesDrawSmallerGlyphs)
{
    screen.setCharacter('W', 1, 1);
    const QRect normal = inkBounds(renderWidget(screen, GetParam()));
    screen.setFontSize(18, 1, 1);
    const QRect small = inkBounds(renderWidget(screen, GetParam()));
    EXPECT_LT(small.height(), normal.height());
    // Equal bottoms show that a small glyph sits on the same baseline as a normal one instead of
    // being centred in its cell.
    EXPECT_EQ(small.bottom(), normal.bottom());
}

INSTANTIATE_TEST_SUITE_P(PixelDensities, ScreenDrawingTest, ::testing::Values(1.0, 2.0));

TEST(SMSGView, WritesItsMessageDownwards)
{
    TWRCDUSMSGView view(QRectF(0, 0, 12, 63));
    view.setMessage("DSPY");
    const QImage image = renderWidget(view);
    // One band of ink per character, 10.5 points apart, all inside the narrow view.
    int bands = 0;
    bool inBand = false;
    // Scans one-pixel rows from top to bottom and counts each change from no ink to ink, so the
    // four characters need gaps between them to count as four bands.
    for (int y = 0; y < image.height(); ++y) {
        const bool ink = !inkBounds(image, QRect(0, y, image.width(), 1)).isEmpty();
        bands += ink && !inBand;
        inBand = ink;
    }
    EXPECT_EQ(bands, 4);
    // The palette's yellow: red and green 0.9 (229.5 of 255, drawn as 229), blue 0.5.
    EXPECT_EQ(strongestInk(image, image.rect()).rgb(), TWAPPColour::yellowColour().rgb());
}

TEST(SMSGView, KeepsOnlyMessagesThatFit)
{
    TWRCDUSMSGView view(QRectF(0, 0, 12, 63));
    view.setMessage("MSG");
    // Eight characters and a null pointer are both rejected, and the earlier message stays; the
    // seven-character message that follows is accepted.
    view.setMessage("TOOLONG!");
    view.setMessage(nullptr);
    EXPECT_STREQ(view.message(), "MSG");
    view.setMessage("SEVEN77");
    EXPECT_STREQ(view.message(), "SEVEN77");
    // An empty message is stored, unlike null, and renders with no ink.
    view.setMessage("");
    EXPECT_STREQ(view.message(), "");
    EXPECT_TRUE(inkBounds(renderWidget(view)).isEmpty());
}

TEST(SquareLabel, FramesItsTextInWhite)
{
    TWRCDUSquareLabel label(QRectF(0, 0, 42, 42));
    label.setFont(twapp_font(QStringLiteral("SourceCodePro-Light"), 15));
    label.setTextAlignment(Qt::AlignHCenter);
    label.setText(QStringLiteral("N"));
    const QImage image = renderWidget(label);
    // The frame runs from 5.25 to 36.75 on both axes.
    EXPECT_EQ(inkBounds(image), QRect(QPoint(4, 4), QPoint(37, 37)));
    // Pixel (20, 5) lies on the top frame line, which must be pure white.
    EXPECT_EQ(strongestInk(image, QRect(20, 5, 1, 1)).rgb(), QColor(Qt::white).rgb());
    // The inner square, clear of the frame, still has ink, so the letter itself is drawn.
    EXPECT_FALSE(inkBounds(image, QRect(8, 8, 26, 26)).isEmpty());
}

namespace {

// A one-pixel-high 32-bit image holds width x 4 bytes: 1024 wide gives the 4 kB sprites of the
// cache test.
TWRCDUSprite spriteOfBytes(int width)
{
    TWRCDUSprite sprite {QImage(width, 1, QImage::Format_ARGB32_Premultiplied), {}};
    sprite.image.fill(Qt::white);
    return sprite;
}

} // namespace

TEST(SpriteCache, EvictsTheLeastRecentlyUsedPastItsByteBound)
{
    // Three sprites of 4 kB each and their bookkeeping fit; a fourth pushes the oldest out.
    TWRCDUSpriteCache cache(3 * (4096 + 128));
    cache.insert(1, spriteOfBytes(1024));
    cache.insert(2, spriteOfBytes(1024));
    cache.insert(3, spriteOfBytes(1024));
    // This lookup makes key 1 the most recently used, which is why the fourth insert evicts key 2
    // and not key 1.
    ASSERT_NE(cache.find(1), nullptr);
    cache.insert(4, spriteOfBytes(1024));
    EXPECT_EQ(cache.find(2), nullptr) << "the least recently used goes";
    EXPECT_NE(cache.find(1), nullptr);
    EXPECT_NE(cache.find(3), nullptr);
    EXPECT_EQ(cache.find(4)->image.width(), 1024);
    EXPECT_EQ(cache.bytes(), 3u * (4096 + 128));

    cache.insert(4, spriteOfBytes(512));
    // The 512-wide sprite replaces key 4's entry: 2 x 4224 + 2048 + 128 = 10624 bytes.
    EXPECT_EQ(cache.bytes(), 2u * (4096 + 128) + 2048 + 128) << "a key is counted once";

    // One sprite larger than the bound is still kept, alone, so it can be drawn.
    cache.insert(5, spriteOfBytes(8192));
    // The 8192-wide sprite is 32768 bytes, over the 3 x 4224 = 12672 bound, so every other entry
    // goes and it stays alone.
    EXPECT_NE(cache.find(5), nullptr);
    EXPECT_EQ(cache.find(1), nullptr);
    EXPECT_EQ(cache.find(4), nullptr);
    EXPECT_EQ(cache.bytes(), 32768u + 128);
}

TEST(ScreenPainter, GlyphsOfEveryCharacterInTheLargestSizeAndManyColoursStayWithinTheBound)
{
    const QSizeF area(321.0, 294.0);
    const auto drawn = [&](TWRCDUScreenPainter &screenPainter, twmp_fmc_screen_s &screen) {
        QImage canvas(area.toSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        screenPainter.draw(
            painter, screen, twmp_fmc_screen_max_rows, twmp_fmc_screen_max_cols, area);
        painter.end();
        return canvas;
    };
    // Screens full of size code 255, each row its own colour and the characters running through
    // all 256 bytes: hundreds of megabytes of glyph images if nothing were let go.
    twmp_fmc_screen_s screen {};
    TWRCDUScreenPainter screenPainter;
    std::size_t largest = 0;
    // Each pass shifts the characters by 32 and changes the colours, so it asks for glyphs not
    // drawn in earlier passes.
    for (int pass = 0; pass < 8; ++pass) {
        for (int row = 0; row < twmp_fmc_screen_max_rows; ++row) {
            for (int col = 0; col < twmp_fmc_screen_max_cols; ++col) {
                twmp_fmc_screen_c_s &cell = screen.matrix[row][col];
                cell.fsize = 255;
                cell.chr = char((pass * 32 + row * twmp_fmc_screen_max_cols + col) % 256);
                // Adding multiples of 0x03050700 leaves the low byte at 0xFF, so every colour
                // stays opaque while the other bytes differ for each pass and row.
                cell.colour = 0x10203FFFu + uint32_t(pass * 16 + row) * 0x03050700u;
            }
        }
        drawn(screenPainter, screen);
        // The peak size after each draw is kept, so a pass that overshot the bound would fail even
        // if a later pass shrank the cache.
        largest = std::max(largest, screenPainter.spriteCache().bytes());
    }
    EXPECT_LE(largest, TWRCDUSpriteCache::defaultByteLimit);
    EXPECT_GT(largest, TWRCDUSpriteCache::defaultByteLimit / 2) << "the cache is used";

    // What was let go is made again, the same.
    TWRCDUScreenPainter freshPainter;
    EXPECT_EQ(drawn(screenPainter, screen), drawn(freshPainter, screen));
}

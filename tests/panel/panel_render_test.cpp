// A drawn panel shows each key's artwork where the key's frame says.
#include "panel_cases.h"

#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUImage.h"
#include "panel/TWRCDUScreen.h"
#include "render_support.h"
#include "ui/UIImageView.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Keys print their labels well inside; this band along the edges shows only artwork.
constexpr int edgeBand = 4;

// The mean difference per colour channel between the key's artwork and the drawn panel at
// `topLeft`, over the opaque pixels of the artwork's edge band.
double artworkDifference(const QImage &drawn, const QImage &artwork, QPoint topLeft)
{
    long total = 0;
    long samples = 0;
    for (int y = 0; y < artwork.height(); ++y) {
        for (int x = 0; x < artwork.width(); ++x) {
            const bool inBand = y < edgeBand || y >= artwork.height() - edgeBand || x < edgeBand
                || x >= artwork.width() - edgeBand;
            const QRgb expected = artwork.pixel(x, y);
            if (!inBand || qAlpha(expected) < 255)
                continue;
            const QRgb seen = drawn.pixel(topLeft + QPoint(x, y));
            total += std::abs(qRed(seen) - qRed(expected))
                + std::abs(qGreen(seen) - qGreen(expected))
                + std::abs(qBlue(seen) - qBlue(expected));
            samples += 3;
        }
    }
    return samples ? double(total) / double(samples) : 255.0;
}

QPoint topLeftOf(const QRectF &frame)
{
    return QPoint(qRound(frame.x()), qRound(768.0 - frame.y() - frame.height()));
}

class PanelRender : public testing::TestWithParam<PanelCase> { };

TEST_P(PanelRender, EveryKeysArtworkLiesAtItsFrame)
{
    const std::unique_ptr<TWRCDU> panel(makePanel(GetParam()));
    const QImage drawn = renderWidget(*panel).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(drawn.size(), QSize(576, 768));

    QList<TWRCDUButton *> keys = panel->leftButtons() + panel->rightButtons() + panel->fmcButtons();
    keys.append(panel->resetButton());
    for (const TWRCDUButton *key : keys) {
        SCOPED_TRACE(key->buttonTag().toStdString());
        const QImage artwork
            = key->backgroundView()->image().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(artwork.isNull());
        const QPoint topLeft = topLeftOf(key->frame());
        EXPECT_LT(artworkDifference(drawn, artwork, topLeft), 12.0);
        // A few points off, the same comparison fails: the check can see a misplaced key.
        EXPECT_GT(artworkDifference(drawn, artwork, topLeft + QPoint(0, 5)), 20.0);
    }
}

TEST_P(PanelRender, ScreenTextDrawsInsideTheScreenWindow)
{
    const std::unique_ptr<TWRCDU> panel(makePanel(GetParam()));
    const QImage bare = renderWidget(*panel);
    panel->fillDisplay();
    const QImage filled = renderWidget(*panel);

    QRect changed;
    for (int y = 0; y < bare.height(); ++y) {
        for (int x = 0; x < bare.width(); ++x) {
            if (bare.pixel(x, y) != filled.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    const QRect window(127, 33, 323, 296);
    EXPECT_TRUE(window.contains(changed))
        << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
    // The pattern reaches the last row and column.
    EXPECT_GT(changed.bottom(), window.bottom() - 21);
    EXPECT_GT(changed.right(), window.right() - 321 / GetParam().cols);
}

INSTANTIATE_TEST_SUITE_P(
    AllPanels, PanelRender, testing::ValuesIn(allPanelCases()), testing::PrintToStringParamName());

} // namespace

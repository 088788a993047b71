// Where a remembered window goes when the screens have changed, and the boxes a scaled view
// shows its content in.
#include "app/TWAPPScaledView.h"
#include "app/TWAPPWindowPlacement.h"
#include "app/TWRCDUWindowControls.h"

#include <gtest/gtest.h>

#include <ostream>

// These printers sit in Qt's namespace so googletest finds them through the rect types. A failing
// case then prints as "x,y wxh".
QT_BEGIN_NAMESPACE
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
void PrintTo(const QRectF &rect, std::ostream *out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
QT_END_NAMESPACE

namespace {

using TWAPPWindowPlacement::ontoScreens;

// Two screens side by side, with the right one starting where the left one ends, at x = 1920.
const QRect leftScreen(0, 0, 1920, 1080);
const QRect rightScreen(1920, 0, 1280, 1024);

// Frames still reachable are kept. Others are moved to the nearest screen and, if too large,
// shrunk keeping their shape. For example, 2000 lies beyond the left screen, so x becomes 1920 −
// 576 = 1344. For 3400,500 the right screen gives 3200 − 576 = 2624 and 1024 − 787 = 237. For 1536
// × 2069, the height becomes 1024 and the width 760, placed at 3200 − 760 = 2440.
TEST(WindowPlacement, KeepsAGraspableFrameAndBringsAnyOtherOntoTheNearestScreen)
{
    const struct {
        const char *what;
        QRect frame;
        QList<QRect> screens;
        QRect placed;
    } cases[] = {
        {"inside a screen", {100, 100, 576, 787}, {leftScreen}, {100, 100, 576, 787}},
        {"across two screens", {1700, 50, 576, 787}, {leftScreen, rightScreen},
            {1700, 50, 576, 787}},
        {"mostly off the edge, title bar still there", {1850, 40, 576, 787}, {leftScreen},
            {1850, 40, 576, 787}},
        {"on a screen unplugged since", {2000, 100, 576, 787}, {leftScreen}, {1344, 100, 576, 787}},
        {"above every screen", {300, -900, 576, 787}, {leftScreen}, {300, 0, 576, 787}},
        {"far left of the right screen's old place", {-3000, 200, 576, 787},
            {leftScreen, rightScreen}, {0, 200, 576, 787}},
        {"nearest of two", {3400, 500, 576, 787}, {leftScreen, rightScreen}, {2624, 237, 576, 787}},
        {"larger than the screen left", {5000, 0, 1536, 2069}, {rightScreen}, {2440, 0, 760, 1024}},
        {"no screens known", {5000, 5000, 576, 787}, {}, {5000, 5000, 576, 787}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ontoScreens(c.frame, c.screens), c.placed) << c.what;
}

// The largest box of the ratio is centred in the area. For 1000 × 600 at 4:3, the box is 800 wide
// and starts at (1000 − 800) / 2 = 100. For 576 × 1000 at 0.75, it is 768 tall and starts at (1000
// − 768) / 2 = 116. With no ratio the box fills the area.
TEST(ScaledView, FitsTheBoxOfAnAspectRatioInTheMiddle)
{
    const struct {
        QSizeF area;
        std::optional<double> aspect;
        QRectF box;
    } cases[] = {
        {{800, 600}, 4.0 / 3.0, {0, 0, 800, 600}},
        {{1000, 600}, 4.0 / 3.0, {100, 0, 800, 600}},
        {{800, 800}, 4.0 / 3.0, {0, 100, 800, 600}},
        {{1000, 800}, 5.0 / 4.0, {0, 0, 1000, 800}},
        {{1280, 1024}, 4.0 / 3.0, {0, 32, 1280, 960}},
        {{576, 1000}, 0.75, {0, 116, 576, 768}},
        {{1280, 1024}, std::nullopt, {0, 0, 1280, 1024}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWAPPScaledView::fittedBox(c.area, c.aspect), c.box)
            << c.area.width() << "x" << c.area.height();
}

// Names must convert to aspects and back. The CDU ratio is the screen's own width over its height,
// fill has no ratio, and an unknown name such as "16:9" gives no aspect.
TEST(ScreenOnly, AspectRatiosByNameAndValue)
{
    using Aspect = TWRCDUWindowControls::Aspect;
    const QSizeF screen(321.0, 294.0);
    const struct {
        Aspect aspect;
        const char *name;
        std::optional<double> ratio;
    } cases[] = {
        {Aspect::Cdu, "CDU", 321.0 / 294.0},
        {Aspect::FourThree, "4:3", 4.0 / 3.0},
        {Aspect::FiveFour, "5:4", 1.25},
        {Aspect::Fill, "fill", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TWRCDUWindowControls::nameOf(c.aspect), QLatin1String(c.name));
        EXPECT_EQ(TWRCDUWindowControls::aspectNamed(QLatin1String(c.name)), c.aspect);
        EXPECT_EQ(TWRCDUWindowControls::ratioOf(c.aspect, screen), c.ratio) << c.name;
    }
    EXPECT_FALSE(TWRCDUWindowControls::aspectNamed(QStringLiteral("16:9")));
}

} // namespace

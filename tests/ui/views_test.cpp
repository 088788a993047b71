/*
 * Tests the drawing views against images made by renderWidget and measured with inkBounds. UIView
 * frames use bottom-left coordinates within the parent's height, unless the parent is flipped, and
 * are rounded to Qt geometry at both edges. Drawing state, background colours, registered fonts
 * and label text placement are checked pixel by pixel. The image view and scroller checks show
 * what each one draws.
 */
#include "render_support.h"
#include "ui/TWFonts.h"
#include "ui/TWScroller.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UIView.h"

#include <QPainter>
#include <QRawFont>
#include <gtest/gtest.h>

namespace {

// A view whose subviews have top-left frames, like a key.
class FlippedView : public UIView {
public:
    using UIView::UIView;
    bool isFlipped() const override { return true; }
};

// Records the painter that twapp_current_context gives while drawRect runs.
class ContextProbe : public UIView {
public:
    using UIView::UIView;
    QPainter *seen = nullptr;

protected:
    void drawRect(const QRectF &) override { seen = twapp_current_context(); }
};

} // namespace

TEST(UIView, FramesAreBottomLeftAndFollowTheParentsHeight)
{
    UIView parent(QRectF(0, 0, 200, 100));
    auto *child = new UIView(QRectF(10, 20, 30, 40));
    parent.addSubview(child);
    // Top-left y is the parent height less the frame's y and height: 100 - 20 - 40 = 40. When the
    // parent grows to 300, the same frame gives 300 - 60 = 240.
    EXPECT_EQ(child->geometry(), QRect(10, 40, 30, 40));
    EXPECT_EQ(child->frame(), QRectF(10, 20, 30, 40));
    EXPECT_EQ(child->superview(), &parent);

    parent.setFrame(QRectF(0, 0, 200, 300));
    EXPECT_EQ(child->geometry(), QRect(10, 240, 30, 40));

    // Fractional frames keep their edges: 33.75 + 21.5 ends at 55.25.
    child->setFrame(QRectF(127.5, 33.75, 321.0, 21.5));
    // Each edge is rounded on its own. The top is 300 - 55.25 = 244.75, which rounds to 245. The
    // bottom is 300 - 33.75 = 266.25, which rounds to 266, so the height is 21. x 127.5 rounds to
    // 128.
    EXPECT_EQ(child->geometry(), QRect(128, 245, 321, 21));
}

TEST(UIView, FlippedParentsTakeTopLeftFrames)
{
    FlippedView key(QRectF(0, 0, 60, 40));
    auto *label = new UIView(QRectF(), &key);
    label->setFrame(QRectF(0, 10.5, 60, 9.5));
    // With a flipped parent, y is used as it stands: 10.5 rounds to 11 and the bottom 20 stays 20,
    // giving a height of 9. frame() still returns the unrounded values.
    EXPECT_EQ(label->geometry(), QRect(0, 11, 60, 9));
    EXPECT_EQ(label->frame(), QRectF(0, 10.5, 60, 9.5));
}

TEST(UIView, CurrentContextExistsOnlyWhileDrawing)
{
    ContextProbe view(QRectF(0, 0, 10, 10));
    // Outside any drawing, there is no current context, either before or after the render.
    EXPECT_EQ(twapp_current_context(), nullptr);
    renderWidget(view);
    EXPECT_NE(view.seen, nullptr);
    EXPECT_EQ(twapp_current_context(), nullptr);
}

TEST(UIView, BackgroundIsCopiedNotBlendedAndClearLeavesWhatIsBehind)
{
    UIView view(QRectF(0, 0, 8, 8));
    const QColor behind(200, 0, 0, 255);
    const QColor halfBlue(0, 0, 255, 128);
    const struct {
        QColor background;
        QColor expected;
    } cases[] = {
        {QColor(), behind},
        {QColor(0, 255, 0, 0), behind},
        {halfBlue, halfBlue},
    };
    for (const auto &c : cases) {
        view.setBackgroundColor(c.background);
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(behind);
        // DrawChildren alone keeps Qt from filling the window background, so only the view's own
        // painting reaches the image.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(image.pixelColor(4, 4), c.expected)
            << c.background.name(QColor::HexArgb).toStdString();
    }
}

TEST(Fonts, RegisteredFacesAreFoundByTheirPostScriptNames)
{
    const struct {
        const char *name;
        const char *style;
    } cases[] = {{"SourceCodePro-Light", "Light"}, {"SourceCodePro-Regular", "Regular"},
        {"SourceCodePro-Bold", "Bold"}};
    for (const auto &c : cases) {
        // Faces are asked for by their PostScript names and checked by family, style and pixel
        // size.
        const QRawFont face = QRawFont::fromFont(twapp_font(QString::fromLatin1(c.name), 19));
        EXPECT_EQ(face.familyName(), "Source Code Pro") << c.name;
        EXPECT_EQ(face.styleName(), c.style) << c.name;
        EXPECT_EQ(face.pixelSize(), 19) << c.name;
    }
}

TEST(UIView, FontBoundingHeightIsTheGlyphBoxOfTheFont)
{
    // Source Code Pro spans -454 to 1060 units of 1000 per em.
    EXPECT_NEAR(twapp_font_bounding_height(twapp_font("SourceCodePro-Light", 20)), 30.28, 0.01);
}

TEST(UILabel, DrawsItsTextInTheRaisedCentreBand)
{
    UILabel label(QRectF(0, 0, 80, 40));
    label.setFont(twapp_font("SourceCodePro-Light", 11));
    label.setText(QStringLiteral("HEj"));
    const QRectF band = label.textRect();
    // The band is centred in the 40-pixel height and then raised 4 pixels.
    EXPECT_NEAR(band.top(), (40 - band.height()) / 2 - 4, 1e-9);

    // The text's ink must stay inside the band and start within 2 pixels of the left edge.
    const QRect ink = inkBounds(renderWidget(label));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), qFloor(band.top()));
    EXPECT_LE(ink.bottom(), qCeil(band.bottom()));
    EXPECT_LT(ink.left(), 2);
}

TEST(UILabel, TextSpillsOverALowLabelAsOnTheDesktop)
{
    UIView key(QRectF(0, 0, 63, 42));
    auto *label = new UILabel(QRectF(0, 21.5, 63, 10.5));
    key.addSubview(label);
    label->setFont(twapp_font("SourceCodePro-Light", 11));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(QStringLiteral("INIT"));
    // The label keeps its 10.5-pixel height even though its text is taller.
    EXPECT_EQ(label->frame().height(), 10.5);

    // The label covers rows 10 to 20 of the key; its text reaches above them.
    const QRect ink = inkBounds(renderWidget(key));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LT(ink.top(), 10);
    EXPECT_GT(ink.left(), 10);
    EXPECT_LT(ink.right(), 53);
}

TEST(UIImageView, TakesTheImagesSize)
{
    QPixmap image(48, 30);
    image.fill(Qt::green);
    UIImageView view(image);
    // The frame takes its size from the pixmap, and the pixmap's centre pixel is drawn as it is.
    EXPECT_EQ(view.frame(), QRectF(0, 0, 48, 30));
    EXPECT_EQ(renderWidget(view).pixelColor(24, 15), QColor(Qt::green));
}

TEST(TWScroller, DrawsItsKnobButNoTrack)
{
    TWScroller scroller;
    scroller.setRange(0, 300);
    scroller.setPageStep(100);
    scroller.resize(12, 200);
    const QRect ink = inkBounds(renderWidget(scroller));
    ASSERT_FALSE(ink.isEmpty());
    // The scroller is 200 pixels high, so ink under 100 pixels shows that only a knob is drawn,
    // not a track along the whole height.
    EXPECT_LT(ink.height(), 100);
}

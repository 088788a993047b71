// Key presses reaching the delegate, the EXEC light, clearing and missing artwork.
#include "panel_cases.h"

#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "render_support.h"
#include "ui/UILabel.h"

#include <QCoreApplication>
#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Keeps every argument it is given, in call order, so a test can check both what arrived and that
// nothing did. Both methods are Q_INVOKABLE, so the panel can reach them by name through the
// meta-object system.
class RecordingDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid) { mids.append(mid); }
    Q_INVOKABLE void resetFMC(QObject *panel) { resets.append(panel); }

    // One QVariant per fmcButtonPressed call, in arrival order.
    QVariantList mids;
    // One entry per resetFMC call: the object that was passed in.
    QList<QObject *> resets;
};

// Has methods of the operations' names, but neither takes an argument through the meta-object
// system, so it answers neither operation.
class DeafDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void fmcButtonPressed() { ++calls; }
    void resetFMC(QObject *) { ++calls; }

    // Counts calls to either method; the test expects it to stay 0.
    int calls = 0;
};

// Marks the key silent, then clicks it. The tests read the delegate only after
// QCoreApplication::processEvents, because the press reaches the delegate through the event loop.
void press(TWRCDUButton *key)
{
    key->setSilentButton(true);
    key->click();
}

// Each test gets a fresh TWRCDUX737 at panelFrame whose delegate is the recorder.
class PanelKeys : public testing::Test {
protected:
    void SetUp() override { panel->setDelegate(&delegate); }

    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUX737>(panelFrame)};
    RecordingDelegate delegate;
};

// The MIDs trace to panel_cases: "7" is 0x21001F00 + 0x47 from keypad(), and INIT REF is
// 0x21001F00 + 0x51 from set737. The list is still empty straight after the clicks, so delivery
// has to wait for processEvents.
TEST_F(PanelKeys, KeypadPressReachesTheDelegateOnALaterPass)
{
    press(panel->buttonWithTag("7"));
    press(panel->buttonWithTag("INIT REF"));
    EXPECT_TRUE(delegate.mids.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.mids.size(), 2);
    EXPECT_EQ(delegate.mids[0].toUInt(), 0x21001F47u);
    EXPECT_EQ(delegate.mids[1].toUInt(), 0x21001F51u);
}

// Finds the key by its frame, not by its tag: it takes whichever A320 key sits where the base
// panel's DEL sits. The expected code 0x9D is the OVFY entry from keypad(true).
TEST(PanelOverflyKey, TheAirbusKeyInTheDeletePlaceSendsItsOwnCode)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUA320>(panelFrame));
    RecordingDelegate delegate;
    panel->setDelegate(&delegate);
    const std::unique_ptr<TWRCDU> base(TWRCDU::create<TWRCDU>(panelFrame));
    TWRCDUButton *key = nullptr;
    for (TWRCDUButton *candidate : panel->fmcButtons()) {
        if (candidate->frame() == base->buttonWithTag("DEL")->frame())
            key = candidate;
    }
    ASSERT_NE(key, nullptr);
    press(key);
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.mids.size(), 1);
    EXPECT_EQ(delegate.mids[0].toUInt(), 0x21001F9Du);
}

// The reset key passes the panel object to resetFMC and sends no MID.
TEST_F(PanelKeys, ResetKeyHandsThePanelToTheDelegate)
{
    press(panel->resetButton());
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.resets.size(), 1);
    EXPECT_EQ(delegate.resets[0], panel.get());
    EXPECT_TRUE(delegate.mids.isEmpty());
}

// DeafDelegate's fmcButtonPressed takes no argument and its resetFMC is not invokable, so neither
// call matches and calls stays 0. In the second half, the delegate is destroyed while still set.
// The panel must then report nullptr, and a press after that must reach nothing.
TEST_F(PanelKeys, DelegateThatDoesNotAnswerOrIsGoneGetsNothing)
{
    DeafDelegate deaf;
    panel->setDelegate(&deaf);
    press(panel->buttonWithTag("A"));
    press(panel->resetButton());
    QCoreApplication::processEvents();
    EXPECT_EQ(deaf.calls, 0);

    auto gone = std::make_unique<RecordingDelegate>();
    panel->setDelegate(gone.get());
    gone.reset();
    EXPECT_EQ(panel->delegate(), nullptr);
    press(panel->buttonWithTag("B"));
    QCoreApplication::processEvents();
}

// After setSideButtonTargets, the side keys point straight at the test delegate rather than at the
// panel. LK0 sends 0x21001F21 and RK5 sends 0x21001F36.
TEST_F(PanelKeys, SideKeysSendTheirMidsStraightToTheDelegate)
{
    panel->setSideButtonTargets();
    press(panel->leftButtonWithIndex(0));
    press(panel->rightButtonWithIndex(5));
    QCoreApplication::processEvents();
    ASSERT_EQ(delegate.mids.size(), 2);
    EXPECT_EQ(delegate.mids[0].toUInt(), 0x21001F21u);
    EXPECT_EQ(delegate.mids[1].toUInt(), 0x21001F36u);
    EXPECT_EQ(panel->leftButtonWithIndex(0)->buttonDelegate(), &delegate);
}

// clearDisplay must blank the cells that fillDisplay filled and strip every side key of its
// delegate, selector and resource. Pressing all twelve side keys then delivers nothing, while a
// keypad press still delivers exactly one MID.
TEST_F(PanelKeys, ClearDisplayBlanksTheScreenAndDetachesTheSideKeys)
{
    panel->fillDisplay();
    EXPECT_EQ(panel->screen()->characterAt(13, 24), '#');
    panel->setSideButtonTargets();
    panel->clearDisplay();
    EXPECT_EQ(panel->screen()->characterAt(13, 24), ' ');
    for (TWRCDUButton *key : panel->leftButtons() + panel->rightButtons()) {
        EXPECT_EQ(key->buttonDelegate(), nullptr);
        EXPECT_TRUE(key->buttonSelector().isEmpty());
        EXPECT_FALSE(key->buttonResource().isValid());
        press(key);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.mids.isEmpty());
    // The keypad stays wired.
    press(panel->buttonWithTag("CLR"));
    QCoreApplication::processEvents();
    EXPECT_EQ(delegate.mids.size(), 1);
}

// Lighting turns both the background and the text of the EXEC key's label1 yellow; switching it
// off leaves both fully transparent (alpha 0).
TEST(PanelExecLight, ColoursTheBarOfTheExecKey)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUX737>(panelFrame));
    const UILabel *bar = panel->execButton()->label1();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(panel->execLight());
    panel->setExecLight(true);
    EXPECT_TRUE(panel->execLight());
    EXPECT_EQ(bar->backgroundColor(), TWAPPColour::yellowColour());
    EXPECT_EQ(bar->textColor(), TWAPPColour::yellowColour());
    panel->setExecLight(false);
    EXPECT_EQ(bar->backgroundColor().alpha(), 0);
    EXPECT_EQ(bar->textColor().alpha(), 0);
}

// Renders the EXEC key dark and lit and takes the bounding box of every pixel that differs. That
// box must fit inside label1's frame, widened by half a point on each side.
TEST(PanelExecLight, TheLitBarStaysInsideItsFrame)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUX737>(panelFrame));
    TWRCDUButton *exec = panel->execButton();
    const QImage dark = renderWidget(*exec).convertToFormat(QImage::Format_ARGB32);
    panel->setExecLight(true);
    const QImage lit = renderWidget(*exec).convertToFormat(QImage::Format_ARGB32);

    // Starts as a null rectangle; each |= with a 1x1 rectangle grows it to the union, so it ends
    // as the bounding box of all changed pixels.
    QRect changed;
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x)
            if (lit.pixel(x, y) != dark.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    const UILabel *bar = exec->label1();
    EXPECT_FALSE(changed.isEmpty());
    // Inside a key, frames are in top-left coordinates.
    const QRectF frame = bar->frame();
    EXPECT_TRUE(frame.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QRectF(changed)))
        << "lit pixels reach " << changed.top() << " to " << changed.bottom() << ", the bar spans "
        << frame.top() << " to " << frame.bottom();
}

// The CRJ200 has a key tagged EXEC, but its case has no EXEC light, so execButton is null.
// setExecLight then only records the state and leaves the key's colour as it was.
TEST(PanelExecLight, WithoutAnExecKeyOnlyTheStateChanges)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUCRJ200>(panelFrame));
    const TWRCDUButton *exec = panel->buttonWithTag("EXEC");
    ASSERT_NE(exec, nullptr);
    const QColor before = exec->label1()->backgroundColor();
    panel->setExecLight(true);
    EXPECT_TRUE(panel->execLight());
    EXPECT_EQ(exec->label1()->backgroundColor(), before);
}

// An A320Q whose artwork is all missing.
class BareA320Q : public TWRCDUA320Q {
public:
    using TWRCDUA320Q::TWRCDUA320Q;
    // All seven artwork getters return a null pixmap, so the panel is built with no images at all.
    QPixmap backgroundImage() const override { return {}; }
    QPixmap displayButtonImage() const override { return {}; }
    QPixmap displayLineImage() const override { return {}; }
    QPixmap circleButtonImage() const override { return {}; }
    QPixmap squareButtonImage() const override { return {}; }
    QPixmap rectButtonImage() const override { return {}; }
    QPixmap miniRectButtonImage() const override { return {}; }
};

// With null artwork, the background view, the side keys, the reset key and the "<>" key are not
// created. The keypad (12 numeric plus 30 square keys) and the 15 airbus function slots are still
// built, each with a null size, and the screen keeps its 24 columns.
TEST(PanelArtwork, MissingImagesLeaveOutWhatTheyDrawButKeepTheKeypad)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<BareA320Q>(panelFrame));
    EXPECT_EQ(panel->backgroundView(), nullptr);
    EXPECT_TRUE(panel->leftButtons().isEmpty());
    EXPECT_TRUE(panel->rightButtons().isEmpty());
    EXPECT_EQ(panel->resetButton(), nullptr);
    EXPECT_EQ(panel->buttonWithTag("<>"), nullptr);
    // 42 keypad keys and 15 function keys, all without size.
    ASSERT_EQ(panel->fmcButtons().size(), 57);
    for (const TWRCDUButton *key : panel->fmcButtons())
        EXPECT_TRUE(key->frame().size().isNull()) << key->buttonTag().toStdString();
    EXPECT_NE(panel->buttonWithTag("OVFY"), nullptr);
    EXPECT_EQ(panel->screen()->numberOfCols(), 24);
}

} // namespace

namespace {

// Highest qGray value over the area, with right and bottom inclusive as in QRect; returns 0 if the
// area is empty.
int brightest(const QImage &image, const QRect &area)
{
    int most = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            most = std::max(most, qGray(image.pixel(x, y)));
    return most;
}

// Counts pixels whose summed absolute RGB difference from the colour is below 40. The comparison
// yields a bool that adds 0 or 1; for example, differences of 10, 15 and 10 sum to 35 and count.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue())
                < 40;
        }
    return count;
}

// Losing the link must dim the first screen row: above 200 before, and between 60 and 160 after.
// At least 50 near-orange pixels must appear in a 120x40 box at the screen's centre, and restoring
// the link must give a render identical to the first.
TEST(PanelLinkMark, DimsThePageUnderTheMarkAndLiftsWithoutATrace)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUX737>(panelFrame));
    TWRCDUScreen *screen = panel->screen();
    screen->setLeftLine(0, "ROUTE");
    // Converting to RGB32 lets the plain and restored renders be compared pixel for pixel with ==.
    const auto render = [&] { return renderWidget(*panel).convertToFormat(QImage::Format_RGB32); };
    const QImage plain = render();

    panel->setLinkLost(true);
    EXPECT_TRUE(panel->linkLost());
    const QImage marked = render();
    const QRect area = screen->geometry();
    // Integer division gives the height of one row; for example, a height of 294 over 14 rows
    // gives 21.
    const QRect firstRow(
        area.x(), area.y(), area.width(), area.height() / int(screen->numberOfRows()));
    EXPECT_GT(brightest(plain, firstRow), 200);
    EXPECT_LT(brightest(marked, firstRow), 160) << "dimmed";
    EXPECT_GT(brightest(marked, firstRow), 60) << "still readable";
    QRect middle(0, 0, 120, 40);
    middle.moveCenter(area.center());
    EXPECT_GT(pixelsNear(marked, middle, TWAPPColour::orangeColour()), 50) << "the NO LINK text";

    panel->setLinkLost(false);
    EXPECT_FALSE(panel->linkLost());
    EXPECT_EQ(render(), plain);
}

} // namespace

#include "panel_behaviour_test.moc"

// The key set, tags, MIDs and geometry of every panel class.
#include "panel_cases.h"

#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUImage.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Size in points of the named artwork, so the expected geometry follows the image at whatever
// density it was loaded.
QSizeF imageSize(const char *name)
{
    return twrcdu_image(QString::fromLatin1(name)).deviceIndependentSize();
}

// The MID is the key's buttonResource as an unsigned integer; QVariant::toUInt gives 0 when the
// value does not convert.
uint32_t midOf(const TWRCDUButton *key)
{
    return key->buttonResource().toUInt();
}

// Every key of the panel: line-select keys, the reset key and the keypad and function keys.
QList<TWRCDUButton *> allKeys(const TWRCDU &panel)
{
    // The reset key is added only when present, since a panel without artwork has none.
    QList<TWRCDUButton *> keys = panel.leftButtons() + panel.rightButtons() + panel.fmcButtons();
    if (panel.resetButton())
        keys.append(panel.resetButton());
    return keys;
}

// Runs once per entry of allPanelCases. SetUp also checks that the built object's class name
// equals the case name, so a registry entry that builds the wrong class fails.
class PanelLayout : public testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override
    {
        panel.reset(makePanel(GetParam()));
        // A fatal failure here stops the test body from running with a null panel.
        ASSERT_NE(panel, nullptr);
        ASSERT_STREQ(panel->metaObject()->className(), GetParam().name);
    }

    std::unique_ptr<TWRCDU> panel;
};

TEST_P(PanelLayout, ScreenHasTheModelsSizeInItsWindow)
{
    EXPECT_EQ(panel->numberOfScreenCols(), GetParam().cols);
    EXPECT_EQ(panel->numberOfScreenRows(), GetParam().rows);
    EXPECT_EQ(panel->screen()->numberOfCols(), GetParam().cols);
    EXPECT_EQ(panel->screen()->numberOfRows(), GetParam().rows);
    // Every model has the same screen frame, whatever its row and column counts.
    EXPECT_EQ(panel->screen()->frame(), QRectF(127.5, 440.25, 321.0, 294.0));
    EXPECT_EQ(panel->usesHTTPGet(), GetParam().httpGet);
    ASSERT_NE(panel->backgroundView(), nullptr);
    EXPECT_EQ(panel->backgroundView()->frame(), QRectF(0.0, 0.0, 576.0, 768.0));
}

// Six keys per side, tagged LK0 to LK5 and RK0 to RK5. The indices -1 and 6 must both return
// nullptr.
TEST_P(PanelLayout, LineSelectKeysFollowTheScreenRows)
{
    const QSizeF size = imageSize("rcdu-button-display");
    ASSERT_EQ(panel->leftButtons().size(), 6);
    ASSERT_EQ(panel->rightButtons().size(), 6);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const TWRCDUButton *left = panel->leftButtons().at(row);
        const TWRCDUButton *right = panel->rightButtons().at(row);
        EXPECT_EQ(left->buttonTag(), QStringLiteral("LK%1").arg(row));
        EXPECT_EQ(right->buttonTag(), QStringLiteral("RK%1").arg(row));
        EXPECT_EQ(left->frame(), fromTop(sideKeyPlacement(false, row, GetParam().rows, size)));
        EXPECT_EQ(right->frame(), fromTop(sideKeyPlacement(true, row, GetParam().rows, size)));
        EXPECT_EQ(panel->leftButtonWithIndex(row), left);
        EXPECT_EQ(panel->rightButtonWithIndex(row), right);
    }
    for (const qint64 outside : {qint64(-1), qint64(6)}) {
        EXPECT_EQ(panel->leftButtonWithIndex(outside), nullptr);
        EXPECT_EQ(panel->rightButtonWithIndex(outside), nullptr);
    }
}

// Every direct-child image view except the background counts as a line marker, and there must be
// exactly 12. Each one is centred vertically on its side key, 9.75 points right of the left key or
// 10.5 points left of the right key.
TEST_P(PanelLayout, LineMarkersSitBetweenTheSideKeysAndTheScreen)
{
    const QSizeF marker = imageSize("rcdu-line-display");
    QList<QRectF> markers;
    for (const UIImageView *view : panel->findChildren<UIImageView *>(Qt::FindDirectChildrenOnly)) {
        if (view != panel->backgroundView())
            markers.append(view->frame());
    }
    ASSERT_EQ(markers.size(), 12);
    for (const QRectF &frame : markers)
        EXPECT_FALSE(frame.intersects(panel->screen()->frame()));
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const QRectF left = panel->leftButtons().at(row)->frame();
        const QRectF right = panel->rightButtons().at(row)->frame();
        const qreal y = left.center().y() - marker.height() * 0.5;
        EXPECT_TRUE(markers.contains(QRectF(QPointF(left.right() + 9.75, y), marker)));
        EXPECT_TRUE(
            markers.contains(QRectF(QPointF(right.left() - 10.5 - marker.width(), y), marker)));
    }
}

// The reset key sits 15 points in from the right edge, with its top at 341.25. It calls the
// panel's resetFMC rather than fmcButtonPressed, and it is kept out of fmcButtons.
TEST_P(PanelLayout, ResetKeyCallsThePanelAndIsNoFMCKey)
{
    const QSizeF size = imageSize("rcdu-button-mini-rect");
    const TWRCDUButton *reset = panel->resetButton();
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->buttonTag(), "RST");
    EXPECT_EQ(reset->frame(), fromTop({QPointF(576.0 - 15.0 - size.width(), 341.25), size}));
    EXPECT_EQ(reset->buttonDelegate(), panel.get());
    EXPECT_EQ(reset->buttonSelector(), "resetFMC");
    EXPECT_FALSE(panel->fmcButtons().contains(reset));
}

// Builds the expected keys and places in creation order: 12 numeric keys, 30 square keys, the
// non-empty function slots and then "<>". Empty slots are skipped in both lists, so the indices
// stay aligned.
TEST_P(PanelLayout, FMCKeysCarryTheirTagsMIDsAndPlacesInCreationOrder)
{
    const QSizeF circle = imageSize("rcdu-button-circle");
    const QSizeF square = imageSize("rcdu-button-square");
    const QSizeF rect = imageSize("rcdu-button-rect");
    const QList<TWRCDUButton *> &keys = panel->fmcButtons();

    std::vector<ExpectedKey> expected = keypad(GetParam().overfly);
    std::vector<QRectF> placements;
    for (int i = 0; i < 12; ++i)
        placements.push_back(numericKeyPlacement(i, circle));
    for (int i = 0; i < 30; ++i)
        placements.push_back(squareKeyPlacement(i, square));
    const std::vector<ExpectedKey> functionKeys = functionKeysBySlot(GetParam());
    for (int slot = 1; slot <= int(functionKeys.size()); ++slot) {
        if (functionKeys[slot - 1].mid == 0)
            continue;
        expected.push_back(functionKeys[slot - 1]);
        placements.push_back(functionKeyPlacement(slot, rect));
    }
    // The P757 keeps its keys' order but swaps the places of MENU and its DIR INTC.
    if (GetParam().httpGet)
        std::swap(placements[42 + 1], placements[42 + 2]);
    // This y is already counted from the bottom, so after fromTop the key's frame y comes out as
    // 374.25.
    if (GetParam().angleBracketsKey) {
        const QSizeF mini = imageSize("rcdu-button-mini-rect");
        expected.push_back({"<>", 0x21001FF9});
        placements.push_back(
            {QPointF(576.0 - 75.0 - mini.width(), 768.0 - 374.25 - mini.height()), mini});
    }

    // The sizes must match before the loop, so indexing expected cannot run past its end.
    ASSERT_EQ(keys.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].tag.toStdString());
        EXPECT_EQ(keys[i]->buttonTag(), expected[i].tag);
        EXPECT_EQ(midOf(keys[i]), expected[i].mid);
        EXPECT_EQ(keys[i]->frame(), fromTop(placements[i]));
        EXPECT_EQ(keys[i]->buttonDelegate(), panel.get());
        EXPECT_EQ(keys[i]->buttonSelector(), "fmcButtonPressed");
    }
}

// The EXEC key is the slot-15 key, tagged "==== EXEC" with MID 0x21001F5F. Cases without a light
// must return nullptr even when they have an EXEC-tagged key.
TEST_P(PanelLayout, OnlyLitModelsHaveTheirSlot15KeyAsExecButton)
{
    if (!GetParam().execLight) {
        EXPECT_EQ(panel->execButton(), nullptr);
        return;
    }
    ASSERT_NE(panel->execButton(), nullptr);
    EXPECT_EQ(panel->execButton()->buttonTag(), "==== EXEC");
    EXPECT_EQ(midOf(panel->execButton()), 0x21001F5Fu);
}

// Checks every pair of keys, so n keys cost n(n-1)/2 intersection tests; each key must also lie
// inside the panel's bounds and off the screen.
TEST_P(PanelLayout, NoTwoKeysOverlapAndAllLieOnThePanel)
{
    const QList<TWRCDUButton *> keys = allKeys(*panel);
    const QRectF screen = panel->screen()->frame();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QRectF frame = keys[i]->frame();
        EXPECT_TRUE(panel->bounds().contains(frame)) << keys[i]->buttonTag().toStdString();
        EXPECT_FALSE(frame.intersects(screen)) << keys[i]->buttonTag().toStdString();
        for (qsizetype j = i + 1; j < keys.size(); ++j) {
            EXPECT_FALSE(frame.intersects(keys[j]->frame()))
                << keys[i]->buttonTag().toStdString() << " and "
                << keys[j]->buttonTag().toStdString();
        }
    }
}

// Four annunciators, each 12 by 63 points, start hidden, with fixed texts at fixed places beside
// the keypad.
TEST_P(PanelLayout, AnnunciatorsStartHiddenBesideTheKeypad)
{
    struct Expected {
        TWRCDUSMSGView *view;
        QPointF topLeft;
        const char *text;
    };
    const Expected annunciators[] = {
        {panel->msgLeftUp(), {27.75, 525.0}, "DSPY"},
        {panel->msgLeftDown(), {27.75, 588.75}, "FAIL"},
        {panel->msgRightUp(), {536.25, 525.0}, "MSG"},
        {panel->msgRightDown(), {536.25, 588.75}, "OFST"},
    };
    for (const Expected &expected : annunciators) {
        ASSERT_NE(expected.view, nullptr);
        EXPECT_TRUE(expected.view->isHidden());
        EXPECT_EQ(expected.view->frame(), fromTop({expected.topLeft, QSizeF(12.0, 63.0)}));
        EXPECT_STREQ(expected.view->message(), expected.text);
    }
}

// PrintToStringParamName uses the operator<< from panel_cases.h, so each instance is named after
// its panel class.
INSTANTIATE_TEST_SUITE_P(
    AllPanels, PanelLayout, testing::ValuesIn(allPanelCases()), testing::PrintToStringParamName());

// The base panel has no function keys, so INIT REF is not found. Side keys, the reset key, "" and
// a null string are not found either; only keypad and function keys can be looked up.
TEST(PanelLookup, ByTagFindsOnlyFMCKeys)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDU>(panelFrame));
    for (const QString &tag : {QStringLiteral("LK0"), QStringLiteral("RK5"), QStringLiteral("RST"),
             QString(""), QString(), QStringLiteral("INIT REF")})
        EXPECT_EQ(panel->buttonWithTag(tag), nullptr) << tag.toStdString();
    const TWRCDUButton *clear = panel->buttonWithTag("CLR");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(midOf(clear), 0x21001F7Du);
}

// The A320's slot-12 key has an empty tag, yet looking up "" still returns nullptr.
TEST(PanelLookup, A320FindsOverflyButNeitherDeleteNorItsUnlabelledKey)
{
    const std::unique_ptr<TWRCDU> panel(TWRCDU::create<TWRCDUA320>(panelFrame));
    EXPECT_EQ(panel->buttonWithTag(""), nullptr);
    EXPECT_EQ(panel->buttonWithTag("DEL"), nullptr);
    ASSERT_NE(panel->buttonWithTag("OVFY"), nullptr);
    EXPECT_EQ(midOf(panel->buttonWithTag("OVFY")), 0x21001F9Du);
}

// Compared with the 737, DIR INTC takes MENU's place and MENU takes N1 LIMIT's place. The two-word
// tag is split across label1 and label2.
TEST(PanelVariants, P757PutsDirectInterceptWhereThe737HasMenu)
{
    const std::unique_ptr<TWRCDU> x737(TWRCDU::create<TWRCDUX737>(panelFrame));
    const std::unique_ptr<TWRCDU> p757(TWRCDU::create<TWRCDUP757>(panelFrame));
    EXPECT_EQ(p757->buttonWithTag("N1 LIMIT"), nullptr);
    const TWRCDUButton *directIntercept = p757->buttonWithTag("DIR INTC");
    ASSERT_NE(directIntercept, nullptr);
    EXPECT_EQ(midOf(directIntercept), 0x21001F97u);
    EXPECT_EQ(directIntercept->frame(), x737->buttonWithTag("MENU")->frame());
    EXPECT_EQ(p757->buttonWithTag("MENU")->frame(), x737->buttonWithTag("N1 LIMIT")->frame());
    ASSERT_NE(directIntercept->label1(), nullptr);
    ASSERT_NE(directIntercept->label2(), nullptr);
    EXPECT_EQ(directIntercept->label1()->text(), "DIR");
    EXPECT_EQ(directIntercept->label2()->text(), "INTC");
    // First word on top, as on every other two-line key (keys lay labels out from the top).
    EXPECT_LT(directIntercept->label1()->frame().y(), directIntercept->label2()->frame().y());
}

TEST(PanelVariants, OverflyKeepsTheDeleteKeysPlace)
{
    const std::unique_ptr<TWRCDU> base(TWRCDU::create<TWRCDU>(panelFrame));
    const std::unique_ptr<TWRCDU> a320(TWRCDU::create<TWRCDUA320>(panelFrame));
    EXPECT_EQ(a320->buttonWithTag("OVFY")->frame(), base->buttonWithTag("DEL")->frame());
    ASSERT_NE(a320->buttonWithTag("OVFY")->label1(), nullptr);
    EXPECT_EQ(a320->buttonWithTag("OVFY")->label1()->text(), "OVFY");
}

// twrcdu_image returns the 2x artwork when the screen's ratio is above 1 and the 1x artwork
// otherwise, always at the plain image's size in points. An unknown name gives a null pixmap.
TEST(PanelImage, ComesInTheScreensDensityAtItsSizeInPoints)
{
    const QPixmap plain(QStringLiteral(":/images/rcdu-button-rect.png"));
    const QPixmap chosen = twrcdu_image(QStringLiteral("rcdu-button-rect"));
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(chosen.deviceIndependentSize(), plain.deviceIndependentSize());
    EXPECT_EQ(chosen.devicePixelRatio(), qGuiApp->devicePixelRatio() > 1.0 ? 2.0 : 1.0);
    EXPECT_TRUE(twrcdu_image(QStringLiteral("no-such-image")).isNull());
}

} // namespace

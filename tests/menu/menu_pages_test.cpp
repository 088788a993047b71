// The lamp test, the identification, waiting, menu and legal pages, and moving between
// them with the panel's keys.
#include "menu_test_support.h"

#include "appinfo/TWAPP.h"
#include "core/TWDelegateOperation.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUSMSGView.h"
#include "panel/TWRCDUScreen.h"
#include "render_support.h"
#include "ui/UIScrollView.h"
#include "ui/UITextView.h"

#include <QCoreApplication>
#include <QScrollBar>

namespace menu_test {
namespace {

// All four message lamps must be visible within the panel. isVisibleTo ignores whether the panel
// itself is shown.
bool lightsShown(const TWRCDUAPPM &panel)
{
    return panel.msgLeftUp()->isVisibleTo(&panel) && panel.msgLeftDown()->isVisibleTo(&panel)
        && panel.msgRightUp()->isVisibleTo(&panel) && panel.msgRightDown()->isVisibleTo(&panel);
}

using MenuStartup = MenuTest;

TEST_F(MenuStartup, LampTestLastsASecondThenTheWaitingPageShows)
{
    // Right after construction the panel is in its lamp test: the lamps and EXEC are lit, IDENT is
    // at the top and an initialising line shows.
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Initialising);
    EXPECT_TRUE(lightsShown(*panel));
    EXPECT_TRUE(panel->execLight());
    EXPECT_TRUE(row(0).startsWith("          IDENT"));
    EXPECT_EQ(row(2).trimmed(), "INITIALISING FMC ...");

    // waitUntil runs the event loop until the lamp test ends by itself. The page must then be the
    // waiting one, with the lamps and EXEC off.
    ASSERT_TRUE(waitUntil([&] { return panel->fmcState() != TWRCDUAPPM::Initialising; }));
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Waiting);
    EXPECT_FALSE(panel->msgLeftUp()->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->msgRightDown()->isVisibleTo(panel.get()));
    EXPECT_FALSE(panel->execLight());
    EXPECT_EQ(row(0).trimmed(), "WAITING FOR FMC SIMS ...");
    EXPECT_EQ(row(2).trimmed(), "PLEASE LAUNCH A SIMULATOR");
    EXPECT_EQ(row(4).trimmed(), "PLUGIN INSTALLED");
    // The identification page stays below the waiting text.
    EXPECT_TRUE(row(8).endsWith(TWAPP::applicationName() + ' ' + TWAPP::applicationVersionName()));
    EXPECT_EQ(row(12), "-FOR SIMULATION USE ONLY-");
}

TEST_F(MenuStartup, ATargetAlreadyKnownLeadsToTheList)
{
    // A target recorded before restart makes the panel go to the target list instead of the
    // waiting page.
    addTarget(49001);
    restart();
    started();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::TargetList);
}

TEST_F(MenuStartup, APageChosenDuringTheLampTestStaysAndTheLampsGoOut)
{
    // MENU during the lamp test changes the page. finishInit then keeps that page and only puts
    // out the lamps and EXEC.
    press("MENU");
    panel->finishInit();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Menu);
    EXPECT_FALSE(lightsShown(*panel));
    EXPECT_FALSE(panel->execLight());

    // A second lamp test while one runs changes nothing.
    panel->initialiseFMC();
    panel->initialiseFMC();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Initialising);
    // started ends the repeated lamp test onto the waiting page, as for the first one.
    started();
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Waiting);
}

using MenuPages = MenuTest;

TEST_F(MenuPages, IdentPageShowsNameVersionAndNotice)
{
    started();
    press("IDENT");
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Ident);
    EXPECT_EQ(row(0).trimmed(), "IDENT");
    // The title is light blue at size 25. The loop then checks that rows 9 to 11 hold text ending
    // at the last column, at the same size.
    EXPECT_EQ(cell(0, 10).fsize, 25);
    EXPECT_EQ(cell(0, 10).colour, packed(TWAPPColour::lightBlueColour()));
    const QString nameAndVersion = TWAPP::applicationName() + ' ' + TWAPP::applicationVersionName();
    EXPECT_TRUE(row(8).endsWith(nameAndVersion)) << row(8).toStdString();
    for (int notice = 9; notice <= 11; ++notice) {
        EXPECT_FALSE(row(notice).trimmed().isEmpty()) << notice;
        EXPECT_NE(row(notice).back(), ' ') << "right-aligned";
        EXPECT_EQ(cell(notice, 24).fsize, 25);
    }
    EXPECT_EQ(cell(12, 0).colour, packed(TWAPPColour::yellowColour()));
}

TEST_F(MenuPages, IdentPageShowsTheLinkAndKeepsItUpToDate)
{
    started();
    TWRCDU *base = panel.get(); // the controller reports through the base panel
    base->setLinkLines({QStringLiteral("127.0.0.1:49001"), QStringLiteral("9.8/S  AGE 0.1S")});
    press("IDENT");
    EXPECT_EQ(row(4).trimmed(), "LINK");
    EXPECT_EQ(row(5).trimmed(), "127.0.0.1:49001");
    EXPECT_EQ(row(6).trimmed(), "9.8/S  AGE 0.1S");

    // setLinkLines redraws the IDENT page at once, with no tick. An empty list shows NONE with a
    // blank second line and leaves the rest of the page.
    base->setLinkLines({QStringLiteral("127.0.0.1:49001"), QStringLiteral("0.0/S  AGE 4.2S")});
    EXPECT_EQ(row(6).trimmed(), "0.0/S  AGE 4.2S");
    base->setLinkLines({});
    EXPECT_EQ(row(5).trimmed(), "NONE");
    EXPECT_EQ(row(6).trimmed(), "");
    EXPECT_TRUE(row(8).endsWith(TWAPP::applicationVersionName())) << "the rest stays";

    press("MENU");
    // On another page the link lines are accepted but not drawn.
    base->setLinkLines({QStringLiteral("127.0.0.1:49002"), QStringLiteral("1.0/S  AGE 0.0S")});
    EXPECT_FALSE(row(5).contains(QStringLiteral("49002"))) << "only the IDENT page shows it";
}

TEST_F(MenuPages, FunctionKeysChooseTheirPages)
{
    started();
    const struct {
        const char *key;
        qint64 state;
    } cases[] = {
        {"MENU", TWRCDUAPPM::Menu},
        {"CALL", TWRCDUAPPM::Call},
        {"METAR", TWRCDUAPPM::Metar},
        {"LEGAL", TWRCDUAPPM::Legal},
        {"IDENT", TWRCDUAPPM::Ident},
        {"SIMS", TWRCDUAPPM::TargetList},
    };
    // Keys are pressed in sequence, each from the page the previous key chose, and each must
    // select its own page.
    for (const auto &c : cases) {
        press(c.key);
        EXPECT_EQ(panel->fmcState(), c.state) << c.key;
    }
    // The target list is drawn by the tick; with no targets it gives way to the waiting page.
    panel->showTime(nullptr);
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Waiting);
    // EXEC is lit by the lamp test only and types nothing.
    press(panel->execButton());
    // cursorPosition stays 0, so EXEC put no character in the scratchpad.
    EXPECT_EQ(panel->cursorPosition(), 0);
}

TEST_F(MenuPages, MenuLeftKeysChooseTheirPages)
{
    started();
    const struct {
        int key;
        qint64 state;
    } cases[] = {
        {0, TWRCDUAPPM::Ident},
        {1, TWRCDUAPPM::TargetList},
        {2, TWRCDUAPPM::Call},
        {3, TWRCDUAPPM::Metar},
        {4, TWRCDUAPPM::Browser},
    };
    // The menu is reopened before every case, since each left key leaves it, and all five entries
    // are checked each time.
    for (const auto &c : cases) {
        press("MENU");
        EXPECT_EQ(row(2).trimmed(), "< IDENT");
        EXPECT_EQ(row(4).trimmed(), "< SELECT SIM / FMC");
        EXPECT_EQ(row(6).trimmed(), "< CALL SIM ON IP ADDR");
        EXPECT_EQ(row(8).trimmed(), "< DOWNLOAD METAR");
        EXPECT_EQ(row(10).trimmed(), "< BROWSER CDU");
        pressLeft(c.key);
        EXPECT_EQ(panel->fmcState(), c.state) << "left key " << c.key;
    }
    // Keys the menu does not use do nothing.
    press("MENU");
    // Left key 5 and right key 1 have no menu entry and leave the page as it is.
    pressLeft(5);
    pressRight(1);
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Menu);
}

TEST_F(MenuPages, TheMenuTurnsAutomaticReconnectionOffAndOnAndRemembersIt)
{
    started();
    press("MENU");
    EXPECT_EQ(row(11).trimmed(), "AUTO RECONNECT");
    EXPECT_EQ(row(12).trimmed(), "ON >") << "on until turned off";
    // Right key 5 toggles the setting. The restart shows it is stored, and a second press turns it
    // back on.
    pressRight(5);
    EXPECT_EQ(row(12).trimmed(), "OFF >");
    EXPECT_EQ(panel->fmcState(), TWRCDUAPPM::Menu);

    restart();
    started();
    press("MENU");
    EXPECT_EQ(row(12).trimmed(), "OFF >");
    pressRight(5);
    EXPECT_EQ(row(12).trimmed(), "ON >");
}

TEST_F(MenuPages, LegalTextScrollsOverTheScreenAboveTheScratchpad)
{
    started();
    // AB is typed first so the later check shows LEGAL cleared the scratchpad.
    type("AB");
    press("LEGAL");
    UIScrollView *scroll = panel->legalScrollView();
    UITextView *text = panel->legalView();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(scroll->superview(), panel->screen());
    EXPECT_TRUE(scroll->isVisibleTo(panel.get()));
    const QRectF screenFrame = panel->screen()->frame();
    // frame places the scroller 22.5 up from the screen's bottom, as wide as the screen and as
    // tall as the rest. In Qt geometry its top is therefore 0, and at least 22 pixels stay free
    // below it.
    EXPECT_EQ(scroll->frame(), QRectF(0.0, 22.5, screenFrame.width(), screenFrame.height() - 22.5));
    // Qt's geometry runs downwards: the band left free is the screen's bottom.
    EXPECT_EQ(scroll->geometry().top(), 0);
    EXPECT_GE(screenFrame.height() - scroll->geometry().bottom() - 1, 22);

    EXPECT_TRUE(panel->legalText().startsWith("Remote CDU"));
    EXPECT_EQ(text->toPlainText(), panel->legalText());
    // The text view is read-only and has NoFocus, so it cannot take keyboard focus from the panel.
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(scroll->widget(), text);
    // The text is taller than the screen: the scroller takes over.
    EXPECT_GT(text->height(), scroll->viewport()->height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // White text on black.
    const QImage image = renderWidget(*scroll).convertToFormat(QImage::Format_ARGB32);
    int black = 0;
    int bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            black += pixel == Qt::black;
            bright += pixel.alpha() == 255 && pixel.lightness() > 200;
        }
    }
    EXPECT_GT(black, image.width() * image.height() / 2);
    EXPECT_GT(bright, 100);
    // A new page cleared the scratchpad.
    EXPECT_TRUE(scratchpad().trimmed().isEmpty());

    press("MENU");
    EXPECT_FALSE(scroll->isVisibleTo(panel.get()));
    press("LEGAL");
    // Leaving the page hides the scroller without deleting it; LEGAL again shows the same object.
    EXPECT_EQ(panel->legalScrollView(), scroll) << "made once";
    EXPECT_TRUE(scroll->isVisibleTo(panel.get()));
}

TEST_F(MenuPages, ControllerReachesTheTickAndTheBusProblemThroughTheBasePanel)
{
    // The controller knows panels only as base panels.
    started();
    // SIMS is chosen first and the target added after. The tick, called with the controller
    // through the TWRCDU pointer, then draws a list row for it.
    press("SIMS");
    addTarget(49001);
    TWRCDU *base = panel.get();
    base->showTime(&controller);
    EXPECT_EQ(row(2).trimmed(), "< X-Plane 127.0.0.1");
    // setBusProblem called through the base pointer reaches the panel's own busProblem.
    base->setBusProblem(QStringLiteral("UDP PORT 2425 IN USE"));
    EXPECT_EQ(panel->busProblem(), "UDP PORT 2425 IN USE");
}

} // namespace
} // namespace menu_test

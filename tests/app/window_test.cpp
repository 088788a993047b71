// The Remote CDU window on a real X server: its scales, fullscreen, screen-only mode and what
// it remembers for the next start.
#include "bus_test_support.h"

#include "app/TWAPPScaledView.h"
#include "app/TWRCDUDelegate.h"
#include "app/TWRCDUKeyboard.h"
#include "app/TWRCDUWindowControls.h"
#include "menu/TWRCDUAPPM.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cmath>
#include <memory>

using namespace bus_test;

namespace {

using Aspect = TWRCDUWindowControls::Aspect;

// Runs the event loop in slices of up to 20 ms until the condition holds. It checks one last time
// after the deadline, so a condition met on the final pass still counts.
template<class Condition> bool waitUntil(Condition condition, int milliseconds = 5000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
    }
    return condition();
}

// Built on BusTest, so each test gets a reset bus and a frozen clock. settingsDir is built before
// the constructor body runs, and QSettings is then pointed at it in INI form, so each test starts
// with nothing remembered. delegate is declared after settingsDir, so it is destroyed first.
class Window : public BusTest {
protected:
    Window()
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }

    // A start of the application, with the bus on a free loopback port.
    void start(const TWRCDUStartOptions &options = {})
    {
        // The old delegate is destroyed before the new one is built, so two instances never exist
        // at once.
        delegate.reset();
        delegate = std::make_unique<TWRCDUDelegate>(options, TWRCDUEndpoints {"127.0.0.1", 0, 0});
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitUntil([&] { return window()->isVisible(); }));
    }

    QMainWindow *window() const { return delegate->window(); }
    TWAPPScaledView *view() const { return delegate->scaledView(); }
    TWRCDUWindowControls *controls() const { return delegate->windowControls(); }

    // Waits, because a resize only reaches the view through events.
    bool viewHasSize(const QSize &size) const
    {
        return waitUntil([&] { return view()->size() == size; });
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<TWRCDUDelegate> delegate;
};

// 576 by 768 is 0.75 of 768 by 1024, the size at scale 1.0. The window adds the menu bar's height
// on top of the view.
TEST_F(Window, StartsAt576By768UnderItsMenuBarWithQuitAloneInTheFirstMenu)
{
    start();
    EXPECT_TRUE(viewHasSize(QSize(576, 768)));
    EXPECT_EQ(window()->height(), 768 + window()->menuBar()->height());
    EXPECT_NEAR(controls()->scale(), 0.75, 1e-9);
    const QList<QAction *> menus = window()->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    ASSERT_EQ(menus.first()->menu()->actions().size(), 1);
    EXPECT_TRUE(
        menus.first()->menu()->actions().first()->text().startsWith(QStringLiteral("Quit ")));
    EXPECT_EQ(menus.at(1)->text(), QStringLiteral("View"));
}

TEST_F(Window, ScalesKeepTheCduAspectAndFitTheScreen)
{
    start();
    // Each area is the scale times 768 by 1024. The last row brings the scale back to the starting
    // 0.75.
    const struct {
        double scale;
        QSize area;
    } scales[] = {{0.5, {384, 512}}, {1.0, {768, 1024}}, {2.0, {1536, 2048}}, {0.75, {576, 768}}};
    for (const auto &row : scales) {
        controls()->setScale(row.scale);
        EXPECT_TRUE(viewHasSize(row.area)) << row.scale;
        EXPECT_NEAR(controls()->scale(), row.scale, 1e-9);
        // The panel fills the view: its box is the whole view.
        EXPECT_EQ(view()->box(), QRectF(QPointF(), QSizeF(row.area)));
    }

    // The frame must end up at most 2 px shorter than the screen's usable height, and it must keep
    // the 3:4 width to height ratio.
    controls()->fitToScreen();
    const QRect available = window()->screen()->availableGeometry();
    ASSERT_TRUE(waitUntil([&] {
        return window()->frameGeometry().height() <= available.height()
            && window()->frameGeometry().height() >= available.height() - 2;
    })) << window()->frameGeometry().height();
    EXPECT_NEAR(double(view()->width()) / view()->height(), 0.75, 0.002);
}

// From the starting 0.75, one step in gives 1.0 and two steps out give 0.5.
TEST_F(Window, ZoomStepsThroughTheMenuScalesAndDraggingSnapsToTheAspect)
{
    start();
    controls()->zoomIn();
    EXPECT_TRUE(viewHasSize(QSize(768, 1024)));
    controls()->zoomOut();
    controls()->zoomOut();
    EXPECT_TRUE(viewHasSize(QSize(384, 512)));

    // A drag leaves the window 700 wide and 600 high: the CDU fits the height.
    window()->resize(700, 600 + window()->menuBar()->height());
    const int height = 600;
    // The window is 700 wide, which is more than 600 times 0.75 = 450, so height limits the size
    // and the view snaps to 450 by 600. The remembered scale is then 600/1024, about 0.586.
    const QSize snapped(int(std::lround(height * 0.75)), height);
    EXPECT_TRUE(viewHasSize(snapped)) << view()->width() << "x" << view()->height();
    EXPECT_NEAR(
        QSettings().value(QStringLiteral("TWRCDUWINDOWSCALE")).toDouble(), height / 1024.0, 0.002);
}

// In fullscreen the box keeps 3:4 proportions, fills the full height and sits centred across the
// width. The pixel 2 px from the left edge then lies in the black band beside it.
TEST_F(Window, FullscreenShowsTheWholeCduOnTheScreenInBlack)
{
    start();
    controls()->setFullscreen(true);
    ASSERT_TRUE(waitUntil([&] { return window()->isFullScreen(); }));
    const QRect screen = window()->screen()->geometry();
    ASSERT_TRUE(waitUntil([&] { return window()->geometry() == screen; }))
        << window()->width() << "x" << window()->height();
    const QRectF box = view()->box();
    EXPECT_NEAR(box.width() / box.height(), 0.75, 0.002);
    EXPECT_NEAR(box.height(), view()->height(), 1.0);
    EXPECT_NEAR(box.center().x(), view()->width() / 2.0, 1.0);
    const QImage shot = view()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, shot.height() / 2), QColor(Qt::black));

    controls()->setFullscreen(false);
    EXPECT_TRUE(waitUntil([&] { return !window()->isFullScreen(); }));
    EXPECT_TRUE(viewHasSize(QSize(576, 768)));
}

// The 600-high view gives an 800-wide 4:3 box, which sits (1000-800)/2 = 100 px in from each side.
// The zoom maps the screen area onto that box, each axis on its own.
TEST_F(Window, ScreenOnlyAtFourToThreeShowsOnlyTheCharacterScreen)
{
    start();
    controls()->setScreenAspect(Aspect::FourThree);
    controls()->setScreenOnly(true);
    EXPECT_TRUE(window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window()->menuBar()->isVisible());
    window()->resize(1000, 600);
    ASSERT_TRUE(viewHasSize(QSize(1000, 600)));

    // A 4:3 box in the middle, the rest black, the screen's own dark glass inside.
    const QRectF box = view()->box();
    EXPECT_EQ(box, QRectF(100, 0, 800, 600));
    const QRectF screen = controls()->screenArea();
    EXPECT_NEAR(view()->zoom().x(), 800.0 / screen.width(), 1e-9);
    EXPECT_NEAR(view()->zoom().y(), 600.0 / screen.height(), 1e-9);
    const QImage shot = view()->grab().toImage();
    // x = 50 and x = 950 fall in the black bands, and x = 500 falls inside the box.
    EXPECT_EQ(shot.pixelColor(50, 300), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(950, 300), QColor(Qt::black));
    const QColor glass = shot.pixelColor(500, 300);
    EXPECT_LT(glass.lightness(), 60) << "the screen's glass, not the bezel";
    EXPECT_NE(glass, QColor(Qt::black));

    // Keys still come from the keyboard; the shortcut brings the panel and its menu back.
    EXPECT_TRUE(delegate->keyboard()->isEnabled());
    controls()->setScreenOnly(false);
    EXPECT_FALSE(window()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(waitUntil([&] { return window()->menuBar()->isVisible(); }));
    EXPECT_TRUE(viewHasSize(QSize(576, 768)));
}

// Closing the window stores the settings in the temporary directory, and the next start reads them
// back.
TEST_F(Window, RemembersScaleStackingAspectKeyboardAndPlace)
{
    start();
    controls()->setScale(1.0);
    controls()->setAlwaysOnTop(true);
    controls()->setScreenAspect(Aspect::FiveFour);
    delegate->windowControls()->viewMenu();
    // Finds the entry by its text. If several match, the last one wins.
    QAction *keyboardEntry = nullptr;
    for (QAction *entry : controls()->viewMenu()->actions()) {
        if (entry->text() == QStringLiteral("Keyboard Input"))
            keyboardEntry = entry;
    }
    ASSERT_NE(keyboardEntry, nullptr);
    keyboardEntry->trigger();
    EXPECT_FALSE(delegate->keyboard()->isEnabled());
    ASSERT_TRUE(viewHasSize(QSize(768, 1024)));
    window()->move(40, 30);
    ASSERT_TRUE(waitUntil([&] { return window()->pos() == QPoint(40, 30); }));
    window()->close();

    start();
    EXPECT_TRUE(viewHasSize(QSize(768, 1024)));
    EXPECT_TRUE(controls()->isAlwaysOnTop());
    EXPECT_EQ(controls()->screenAspect(), Aspect::FiveFour);
    EXPECT_FALSE(delegate->keyboard()->isEnabled());
    EXPECT_EQ(window()->pos(), QPoint(40, 30));

    // The command line's choices hold for the run they are given for.
    TWRCDUStartOptions options;
    options.scale = 0.5;
    options.noKeyboard = true;
    window()->close();
    start(options);
    EXPECT_TRUE(viewHasSize(QSize(384, 512)));
    EXPECT_FALSE(delegate->keyboard()->isEnabled());
    window()->close();
    start();
    EXPECT_TRUE(viewHasSize(QSize(768, 1024)));
}

// The stored position is outside any screen, so on start the window must be moved into the usable
// area of its screen.
TEST_F(Window, APlaceOffEveryScreenComesBackOntoOne)
{
    QSettings().setValue(QStringLiteral("TWRCDUWINDOWPOS"), QPoint(6000, -4000));
    start();
    const QRect available = window()->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window()->pos())) << window()->x() << "," << window()->y();
}

TEST_F(Window, CallsTheSimulatorNamedOnTheCommandLineAtOnce)
{
    PeerSocket simulator;
    TWRCDUStartOptions options;
    // The address is put in network byte order, as sockaddr_in expects.
    options.callAddress = htonl(INADDR_LOOPBACK);
    options.callPort = simulator.port();
    start(options);
    auto *menu = qobject_cast<TWRCDUAPPM *>(delegate->mainController()->fmc());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->fmcState(), TWRCDUAPPM::Call);
    EXPECT_EQ(menu->udpCallConnecting(), TWRCDUAPPM::Calling);
    // The called simulator hears from the application without having announced itself.
    std::optional<std::vector<uint8_t>> heard;
    // Each receive waits up to 10 ms, inside an overall wait of up to ten seconds. Offset 24 holds
    // the first MID after the header.
    ASSERT_TRUE(waitUntil([&] { return (heard = simulator.receive(10)).has_value(); }, 10000));
    EXPECT_EQ(wordAt(*heard, 24), TWMP_MID_ANNOUNCE);
}

TEST_F(Window, TheKeyboardMarkShowsWhileTheKeyboardIsOn)
{
    TWRCDUStartOptions options;
    options.noKeyboard = true;
    start(options);
    // Uses the first simple text item in the scene as the mark. If there is none, it reports
    // false.
    const auto markVisible = [&] {
        for (const QGraphicsItem *item : view()->scene()->items()) {
            if (item->type() == QGraphicsSimpleTextItem::Type)
                return item->isVisible();
        }
        return false;
    };
    EXPECT_FALSE(markVisible());
    delegate->keyboard()->setEnabled(true);
    EXPECT_TRUE(markVisible());
    // The setting still reads true, so starting with the keyboard turned off did not store that
    // choice.
    EXPECT_TRUE(QSettings().value(QStringLiteral("TWRCDUKEYBOARD"), true).toBool())
        << "--no-keyboard is not remembered";
}

} // namespace

// The pilot's adjustments on the bezel: brightness slots, night shade, the held key's look,
// line presses on the screen and the key click, with their remembered settings.
#include "panel_cases.h"

#include "panel/TWAPPAudio.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUCockpitControls.h"
#include "panel/TWRCDUDisplaySettings.h"
#include "panel/TWRCDUScreen.h"
#include "panel/TWRCDUVariants.h"
#include "render_support.h"
#include "sound_support.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stores each line key's identifier as the panel passes it on, so tests can compare exact values.
class RecordingDelegate : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void fmcButtonPressed(const QVariant &mid) { mids.append(mid.toUInt()); }
    QList<uint32_t> mids;
};

// QRect's bottom() and right() are inclusive, so the loops cover every pixel of the area.
int brightestGrey(const QImage &image, const QRect &area)
{
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
    }
    return brightest;
}

class CockpitControls : public testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Settings go to an INI file in this test's own temporary folder, and reload() makes the
        // shared settings object drop values left by an earlier test.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
        settings().reload();
        panel->setDelegate(&delegate);
    }
    void TearDown() override
    {
        // Clearing and reloading keeps this test's settings from reaching the next one.
        QSettings().clear();
        settings().reload();
    }

    static TWRCDUDisplaySettings &settings() { return *TWRCDUDisplaySettings::shared(); }
    // The child drawn at a point given from the panel's top-left corner.
    QWidget *widgetAt(const QPointF &fromTop) const { return panel->childAt(fromTop.toPoint()); }
    void clickScreenAt(const QPointF &onScreen)
    {
        QTest::mouseClick(panel->screen(), Qt::LeftButton, {}, onScreen.toPoint());
        // A key press reaches the delegate only on a later event-loop pass, so events are
        // processed before anything is checked.
        QCoreApplication::processEvents();
    }

    QTemporaryDir settingsFolder;
    std::unique_ptr<TWRCDU> panel {TWRCDU::create<TWRCDUX737>(panelFrame)};
    RecordingDelegate delegate;
};

TEST_F(CockpitControls, SettingsAreKeptInRangeAndWrittenThrough)
{
    const struct {
        double asked;
        double kept;
    } brightness[] = {{-1.0, 0.2}, {0.1, 0.2}, {0.5, 0.5}, {1.7, 1.0}};
    for (const auto &c : brightness) {
        settings().setScreenBrightness(c.asked);
        EXPECT_DOUBLE_EQ(settings().screenBrightness(), c.kept) << c.asked;
        EXPECT_DOUBLE_EQ(QSettings().value("TWRCDUScreenBrightness").toDouble(), c.kept);
    }
    settings().setKeyClickVolume(3.0);
    settings().setNight(true);
    settings().setKeyClick(false);
    settings().setScreenLineKeys(false);
    // reload() reads the values back from the file, which shows each setter wrote its value
    // through.
    settings().reload();
    EXPECT_DOUBLE_EQ(settings().keyClickVolume(), 1.0);
    EXPECT_TRUE(settings().night());
    EXPECT_FALSE(settings().keyClick());
    EXPECT_FALSE(settings().screenLineKeys());
}

TEST_F(CockpitControls, UnreadableStoredValuesGiveTheDefaults)
{
    QSettings stored;
    stored.setValue("TWRCDUScreenBrightness", "bright");
    stored.setValue("TWRCDUKeyClickVolume", "-4");
    stored.sync();
    settings().reload();
    // The unreadable brightness falls back to full brightness, and the negative volume ends at
    // 0.0.
    EXPECT_DOUBLE_EQ(settings().screenBrightness(), 1.0);
    EXPECT_DOUBLE_EQ(settings().keyClickVolume(), 0.0);
}

TEST_F(CockpitControls, ScreenBrightnessDimsTheCharacters)
{
    panel->screen()->setLeftLine(1, "HHHH");
    // The ink area is measured once at full brightness and reused, so both renders are compared
    // over the same pixels.
    const QRect text = inkBounds(renderWidget(*panel->screen()));
    ASSERT_FALSE(text.isEmpty());
    const int bright = brightestGrey(renderWidget(*panel->screen()), text);
    settings().setScreenBrightness(0.2);
    EXPECT_DOUBLE_EQ(panel->screen()->brightness(), 0.2);
    const int dim = brightestGrey(renderWidget(*panel->screen()), text);
    EXPECT_LT(dim, bright / 2);
}

TEST_F(CockpitControls, BothSlotsBesideTheKeypadSetTheBrightness)
{
    // Both points are the slots' middles in panel coordinates, one on each side of the keypad.
    for (const QPointF slotMiddle : {QPointF(33.75, 588.0), QPointF(542.25, 588.0)}) {
        settings().setScreenBrightness(0.5);
        QWidget *slot = widgetAt(slotMiddle);
        ASSERT_NE(slot, nullptr);
        const QPointF inside = slot->mapFrom(panel.get(), slotMiddle.toPoint());
        // One wheel event with an angle delta of 240 raises the brightness from 0.5 to 0.6.
        QWheelEvent notchUp(inside, slot->mapToGlobal(inside), {}, {0, 240}, Qt::NoButton, {},
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(slot, &notchUp);
        EXPECT_NEAR(settings().screenBrightness(), 0.6, 1e-9);

        // Dragging down the slot's whole height goes to the dimmest.
        QTest::mousePress(slot, Qt::LeftButton, {}, {slot->width() / 2, 0});
        QTest::mouseMove(slot, {slot->width() / 2, slot->height()});
        EXPECT_DOUBLE_EQ(settings().screenBrightness(), 0.2);
        QTest::mouseRelease(slot, Qt::LeftButton, {}, {slot->width() / 2, slot->height()});
    }
}

TEST_F(CockpitControls, NightDimsTheBezelButNotTheScreen)
{
    panel->screen()->setLeftLine(1, "HHHH");
    const QImage day = renderWidget(*panel);
    settings().setNight(true);
    const QImage night = renderWidget(*panel);
    // A point on the bezel away from the screen; the screen's own pixels must stay unchanged.
    const QPoint bezel(10, 400);
    EXPECT_LT(qGray(night.pixel(bezel)), qGray(day.pixel(bezel)));
    const QRect screen = panel->screen()->geometry();
    EXPECT_EQ(night.copy(screen), day.copy(screen));
}

TEST_F(CockpitControls, AHeldKeyIsDarkerUntilReleased)
{
    TWRCDUButton *key = panel->buttonWithTag("A");
    // The key is made silent so the press makes no click.
    key->setSilentButton(true);
    const QRect face = key->geometry();
    const QImage up = renderWidget(*panel).copy(face);
    QTest::mousePress(key, Qt::LeftButton, {}, key->rect().center());
    const QImage held = renderWidget(*panel).copy(face);
    QTest::mouseRelease(key, Qt::LeftButton, {}, key->rect().center());
    const QPoint middle = face.center() - face.topLeft();
    // The held face must be more than 20 grey levels darker.
    EXPECT_LT(qGray(held.pixel(middle)) + 20, qGray(up.pixel(middle)));
    // Once the press's brief dimming is over, the face is as before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return renderWidget(*panel).copy(face) == up; }, 5000));
}

TEST_F(CockpitControls, AClickOnAScreenLinePressesItsLineSelectKey)
{
    panel->setSideButtonTargets();
    const TWRCDUScreen &screen = *panel->screen();
    for (int index = 0; index < 6; ++index) {
        for (const bool right : {false, true}) {
            const QList<TWRCDUButton *> &keys
                = right ? panel->rightButtons() : panel->leftButtons();
            const qreal keyMiddle = keys[index]->geometry().center().y();
            // Clicks land at 10 or 90 percent of the screen's width, at the height of the key's
            // middle mapped into screen coordinates.
            const QPointF onScreen(screen.width() * (right ? 0.9 : 0.1),
                screen.mapFrom(panel.get(), QPoint(0, int(keyMiddle))).y());
            keys[index]->setSilentButton(true);
            delegate.mids.clear();
            clickScreenAt(onScreen);
            // Each side has its own base identifier, and the key's index is added to it.
            EXPECT_EQ(delegate.mids, QList<uint32_t>({(right ? 0x21001F31u : 0x21001F21u) + index}))
                << (right ? "right " : "left ") << index;
        }
    }
}

TEST_F(CockpitControls, ScreenLinesAwayFromTheKeysOrSwitchedOffPressNothing)
{
    panel->setSideButtonTargets();
    for (TWRCDUButton *key : panel->leftButtons())
        key->setSilentButton(true);
    // This point is above the first key, so no key lies beside it.
    clickScreenAt({10.0, 2.0}); // the title row, above the first key
    EXPECT_TRUE(delegate.mids.isEmpty());

    // With screen line keys switched off, even a click level with a key does nothing.
    settings().setScreenLineKeys(false);
    const qreal firstKey = panel->leftButtons()[0]->geometry().center().y();
    clickScreenAt(
        QPointF(10.0, panel->screen()->mapFrom(panel.get(), QPoint(0, int(firstKey))).y()));
    EXPECT_TRUE(delegate.mids.isEmpty());
}

TEST_F(CockpitControls, TheClickFollowsThePilotsSwitchAndVolume)
{
    TWAPPAudio *audio = TWAPPAudio::audioController();
    waitForSoundsToLoad();
    // waitForSoundsToLoad has to finish first, or there is no click player to play.
    ASSERT_NE(audio->clickPlayer(), nullptr);
    QList<float> played;
    const QMetaObject::Connection recording = QObject::connect(
        audio, &TWAPPAudio::clickPlayed, [&](float volume) { played.append(volume); });
    settings().setKeyClickVolume(0.5);
    audio->playKeyClick();
    settings().setKeyClick(false);
    audio->playKeyClick();
    // Disconnecting here stops the lambda from writing into played after the test has returned.
    QObject::disconnect(recording);
    // The usual click is 0.2 at full volume.
    EXPECT_EQ(played, QList<float>({0.1f}));
}

} // namespace

#include "cockpit_controls_test.moc"

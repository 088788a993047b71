/*
 * Sets up each menu test. Qt settings go to INI files in the fixture's temporary folder, the bus
 * is shut down and driven by a frozen clock, and a fresh panel is built with the recording
 * controller as its delegate. Keys are clicked through the panel's own buttons, and pending events
 * are processed so their actions finish before the screen is checked. Screen helpers read rows as
 * text and single cells from the screen matrix. packed() draws a colour on a throwaway screen to
 * get the value a row cell would hold.
 */
#include "menu_test_support.h"

#include "bus/twmp_net.h"
#include "menu/TWSKYMETAR.h"
#include "panel/TWRCDUButton.h"
#include "panel/TWRCDUScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>

namespace menu_test {

MenuTest::MenuTest()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Remote CDU Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("menu_test"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    // A METAR page must never reach the public weather source from a test.
    TWSKYMETAR::setWeatherCenterURL(QStringLiteral("https://127.0.0.1:1"));
    // The bus is shut down before the clock is set, so no target from an earlier test survives.
    twmp_net_shutdown();
    TestClock::now = 1'000'000;
    twmp_set_clock(&TestClock::read);
    restart();
}

MenuTest::~MenuTest()
{
    // The panel is destroyed before the bus shuts down and the clock is unset.
    panel.reset();
    twmp_net_shutdown();
    twmp_set_clock(nullptr);
}

TWRCDUAPPM &MenuTest::restart()
{
    panel.reset();
    panel.reset(TWRCDU::create<TWRCDUAPPM>(QRectF(0.0, 0.0, 576.0, 768.0)));
    panel->setDelegate(&controller);
    return *panel;
}

TWRCDUAPPM &MenuTest::started()
{
    panel->finishInit();
    return *panel;
}

void MenuTest::press(TWRCDUButton *key)
{
    ASSERT_NE(key, nullptr);
    key->setSilentButton(true);
    key->click();
    // Runs the events the click queued, so the key's action is done when press() returns.
    QCoreApplication::processEvents();
}

void MenuTest::type(const char *text)
{
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case ' ':
            press("SP");
            break;
        case '-':
            press("+/-");
            break;
        default:
            press(QByteArray(1, *c).constData());
            break;
        }
    }
}

QString MenuTest::row(int index) const
{
    // A row with no text reads as an empty string.
    return panel->screen()->textAtRow(static_cast<std::uint8_t>(index)).value_or(QString());
}

QString MenuTest::scratchpad() const
{
    return row(static_cast<int>(panel->numberOfScreenRows()) - 1);
}

const twmp_fmc_screen_c_s &MenuTest::cell(int row, int col) const
{
    // Cells are indexed row first, then column, with no bounds check.
    return panel->screen()->screen().matrix[row][col];
}

void MenuTest::addTarget(std::uint16_t port, std::uint32_t nodeWord)
{
    twmp_tgt_call("127.0.0.1", port, nodeWord);
}

std::uint32_t packed(const QColor &colour)
{
    TWRCDUScreen screen;
    screen.setLineColour(0, colour);
    return screen.screen().matrix[0][0].colour;
}

} // namespace menu_test

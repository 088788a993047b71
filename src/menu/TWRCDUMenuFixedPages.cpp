/*
 * Draws the menu FMC's fixed pages straight onto the screen's rows: the identification page, two
 * start-up variants built on top of it, and the main menu. Each draws onto a cleared screen and
 * only sets rows. showMenu also wires the line select keys to named actions on `actions`.
 */
#include "menu/TWRCDUMenuFixedPages.h"

#include "appinfo/TWAPP.h"
#include "menu/TWRCDUMenuPage.h"
#include "menu/TWRCDUMenuSettings.h"
#include "panel/TWAPPColour.h"
#include "panel/TWRCDU.h"
#include "panel/TWRCDUScreen.h"

#include <QString>

namespace TWRCDUMenuFixedPages {

namespace {

// Three rows drawn on the right from row 9, filling rows 9 to 11 between the name and version on
// row 8 and the notice on row 12.
const char *const makerNotice[] = {
    "(C) 2026 RCDU AUTHORS",
    "MIT LICENSE: SEE LEGAL",
    "WWW.REMOTECDU.NET",
};

} // namespace

using TWRCDUMenuPage::titleFontSize;

void showIdent(TWRCDUScreen &screen)
{
    screen.setLeftLine(0, "          IDENT");
    screen.setLineFontSize(0, titleFontSize);
    screen.setLineColour(0, TWAPPColour::lightBlueColour());
    const QByteArray nameAndVersion
        = QStringLiteral("%1 %2")
              .arg(TWAPP::applicationName(), TWAPP::applicationVersionName())
              .toLatin1();
    screen.setRightLine(8, nameAndVersion.constData());
    screen.setLineFontSize(8, titleFontSize);
    qint64 row = 9;
    for (const char *line : makerNotice) {
        screen.setRightLine(row, line);
        screen.setLineFontSize(row, titleFontSize);
        ++row;
    }
    screen.setLeftLine(12, "-FOR SIMULATION USE ONLY-");
    screen.setLineColour(12, TWAPPColour::yellowColour());
}

void showInitialising(TWRCDUScreen &screen)
{
    showIdent(screen);
    screen.setLeftLine(2, "INITIALISING FMC ...");
}

void showWait(TWRCDUScreen &screen)
{
    showIdent(screen);
    // Row 0's IDENT title is cleared before the waiting text is drawn in its place.
    screen.clearLine(0);
    screen.setLeftLine(0, "WAITING FOR FMC SIMS ...");
    screen.setLineColour(1, TWAPPColour::lightBlueColour());
    screen.setLeftLine(2, "PLEASE LAUNCH A SIMULATOR");
    screen.setLeftLine(3, "WITH AN FMC AND THE SKY");
    screen.setLeftLine(4, "PLUGIN INSTALLED");
}

void showMenu(TWRCDU &panel, QObject *actions)
{
    TWRCDUScreen &screen = *panel.screen();
    screen.setLeftLine(2, "< IDENT");
    screen.setLeftLine(4, "< SELECT SIM / FMC");
    screen.setLeftLine(6, "< CALL SIM ON IP ADDR");
    screen.setLeftLine(8, "< DOWNLOAD METAR");
    screen.setLeftLine(10, "< BROWSER CDU");
    // Labelled above its value on the right, as a CDU shows a setting.
    screen.setRightLine(11, "AUTO RECONNECT");
    screen.setLineColour(11, TWAPPColour::lightBlueColour());
    screen.setLineFontSize(11, TWRCDUMenuPage::captionFontSize);
    // The setting is read each time the menu is drawn, so a toggle shows once the menu is drawn
    // again.
    screen.setRightLine(12, TWRCDUMenuSettings::autoSelect() ? "ON >" : "OFF >");
    // Key indices follow the rows: left key 0 is the row 2 entry and each next key is two rows
    // lower, up to key 4 on row 10; right key 5 toggles the value on row 12.
    TWRCDUMenuPage::wireKey(panel.leftButtonWithIndex(0), actions, "selectIdent");
    TWRCDUMenuPage::wireKey(panel.leftButtonWithIndex(1), actions, "selectList");
    TWRCDUMenuPage::wireKey(panel.leftButtonWithIndex(2), actions, "selectCall");
    TWRCDUMenuPage::wireKey(panel.leftButtonWithIndex(3), actions, "selectMETAR");
    TWRCDUMenuPage::wireKey(panel.leftButtonWithIndex(4), actions, "selectBrowser");
    TWRCDUMenuPage::wireKey(panel.rightButtonWithIndex(5), actions, "toggleAutoSelect");
}

} // namespace TWRCDUMenuFixedPages
